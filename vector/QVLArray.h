#pragma once

#include <cstddef>
#include <iterator>

/**
    Owning heap array aligned for the current kernel set (any thread, one at a
    time). Storage is allocated only by the constructors, different-size
    assignment and allocateArray, so pointers from data() stay valid across
    clear, fill, element access and equal-size assignment. There is no move:
    moving an array copies it. Instantiated for float, double, unsigned int,
    int, char and short.
*/
template <typename T>
class QVLArray
{
public:
    /** Read-only contiguous iterator over the elements. */
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::contiguous_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T const*;
        using reference = T const&;

        const_iterator() = default;
        explicit const_iterator(T const* p) : mPointer(p) {}

        reference operator*() const { return *mPointer; }
        pointer operator->() const { return mPointer; }
        reference operator[](difference_type i) const { return mPointer[i]; }
        const_iterator& operator++() { ++mPointer; return *this; }
        const_iterator operator++(int) { auto old = *this; ++mPointer; return old; }
        const_iterator& operator--() { --mPointer; return *this; }
        const_iterator operator--(int) { auto old = *this; --mPointer; return old; }
        const_iterator& operator+=(difference_type d) { mPointer += d; return *this; }
        const_iterator& operator-=(difference_type d) { mPointer -= d; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type d) { return it += d; }
        friend const_iterator operator+(difference_type d, const_iterator it) { return it += d; }
        friend const_iterator operator-(const_iterator it, difference_type d) { return it -= d; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.mPointer - b.mPointer; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.mPointer == b.mPointer; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.mPointer <=> b.mPointer; }

    private:
        T const* mPointer = nullptr;
    };

    QVLArray() = default;
    QVLArray(unsigned int n, bool zero);
    QVLArray(unsigned int n, T const& value);
    QVLArray(QVLArray<T> const& other);
    QVLArray<T>& operator=(QVLArray<T> const& other);
    ~QVLArray();

    /** Releases the storage, then allocates n uninitialised elements: 0 on success, 1 for n = 0 (left empty). Throws std::bad_alloc. */
    int allocateArray(unsigned int n);
    void freeArray();

    /** Every element to 0 bytewise; size and storage stay. */
    void clear();
    void fill(T value);

    T& operator[](unsigned long i) { return mData[i]; }
    T const& operator[](unsigned long i) const { return mData[i]; }
    operator T*() & { return mData; }
    operator T const*() const& { return mData; }

    /** Element i; throws std::out_of_range when i is at or beyond the size. */
    T& at(unsigned long i);
    T const& at(unsigned long i) const;

    bool empty() const { return mSize == 0; }
    T* data() { return mData; }
    T const* data() const { return mData; }
    unsigned int size() const { return mSize; }
    const_iterator begin() const { return const_iterator(mData); }
    const_iterator end() const { return const_iterator(mData + mSize); }

    /** Copies of the first and last element; the array must not be empty. */
    T front() const { return mData[0]; }
    T back() const { return mData[mSize - 1]; }

private:
    void allocate(unsigned int n);
    void release();
    void fillElements(T value);

    unsigned int mSize = 0;
    T* mData = nullptr;
};

extern template class QVLArray<float>;
extern template class QVLArray<double>;
extern template class QVLArray<unsigned int>;
extern template class QVLArray<int>;
extern template class QVLArray<char>;
extern template class QVLArray<short>;
