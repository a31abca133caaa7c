/*
 * Implements an owning array whose storage is aligned for the kernel set current at allocation.
 * Construction, assignment and allocateArray get storage through allocate, and storage is freed
 * through release; the size is 0 exactly when the pointer is null. vQVL_currentSIMD must therefore
 * be set before the first non-empty array is made.
 */
#include "vector/QVLArray.h"

#include "vector/QVLSIMD.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

template <typename T>
QVLArray<T>::QVLArray(unsigned int n, bool zero)
{
    if (n == 0)
        return;
    allocate(n);
    if (zero)
        clear();
}

template <typename T>
QVLArray<T>::QVLArray(unsigned int n, T const& value)
{
    if (n == 0)
        return;
    allocate(n);
    fillElements(value);
}

template <typename T>
QVLArray<T>::QVLArray(QVLArray<T> const& other)
{
    if (other.mSize == 0)
        return;
    allocate(other.mSize);
    std::memcpy(mData, other.mData, static_cast<std::size_t>(mSize) * sizeof(T));
}

template <typename T>
QVLArray<T>& QVLArray<T>::operator=(QVLArray<T> const& other)
{
    if (this == &other)
        return *this;

    if (other.mSize != mSize)
    {
        // The old storage goes first, so if allocate throws, the array is left empty rather than
        // with its former contents.
        release();
        if (other.mSize == 0)
            return *this;
        allocate(other.mSize);
    }
    // Skips memcpy for two empty arrays, whose pointers are null.
    if (mSize > 0)
        std::memcpy(mData, other.mData, static_cast<std::size_t>(mSize) * sizeof(T));
    return *this;
}

template <typename T>
QVLArray<T>::~QVLArray()
{
    release();
}

template <typename T>
int QVLArray<T>::allocateArray(unsigned int n)
{
    // Releases even when n equals the current size, so earlier pointers and contents are lost.
    release();
    if (n == 0)
        return 1;
    allocate(n);
    return 0;
}

template <typename T>
void QVLArray<T>::freeArray()
{
    release();
}

template <typename T>
void QVLArray<T>::clear()
{
    if (mSize > 0)
        std::memset(mData, 0, static_cast<std::size_t>(mSize) * sizeof(T));
}

template <typename T>
void QVLArray<T>::fill(T value)
{
    if (mSize > 0)
        fillElements(value);
}

template <typename T>
T& QVLArray<T>::at(unsigned long i)
{
    // The index is unsigned, so a negative argument becomes huge and throws; an empty array throws
    // for every index.
    if (i >= mSize)
        throw std::out_of_range("QVLArray::at() : index is out of range");
    return mData[i];
}

template <typename T>
T const& QVLArray<T>::at(unsigned long i) const
{
    if (i >= mSize)
        throw std::out_of_range("QVLArray::at() : index is out of range");
    return mData[i];
}

// The alignment is the current kernel's at this moment: an array keeps it even
// if the kernel is later replaced.
template <typename T>
void QVLArray<T>::allocate(unsigned int n)
{
    void* storage = nullptr;
    // Widened before multiplying: 0x40000000 floats need 4 GiB, which would wrap to 0 in 32 bits.
    auto bytes = static_cast<std::size_t>(n) * sizeof(T);
    if (posix_memalign(&storage, vQVL_currentSIMD->getAlignment(), bytes) != 0)
        throw std::bad_alloc();
    // Overwrites the pointer without freeing it, so callers must hold no storage here. The members
    // change only after success.
    mData = static_cast<T*>(storage);
    mSize = n;
}

template <typename T>
void QVLArray<T>::release()
{
    mSize = 0;
    std::free(mData);
    mData = nullptr;
}

template <typename T>
void QVLArray<T>::fillElements(T value)
{
    // Floating-point types use the current kernel and char a byte fill; the other types take the
    // plain loop.
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        vQVL_currentSIMD->vFill(mData, value, mSize);
    else if constexpr (std::is_same_v<T, char>)
        std::memset(mData, static_cast<unsigned char>(value), mSize);
    else
        for (unsigned int i = 0; i < mSize; ++i)
            mData[i] = value;
}

// The member definitions live in this file, so another element type needs its own line here to
// link.
template class QVLArray<float>;
template class QVLArray<double>;
template class QVLArray<unsigned int>;
template class QVLArray<int>;
template class QVLArray<char>;
template class QVLArray<short>;
