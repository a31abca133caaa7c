#include "vector/vQVL_dazftzSentry.h"

#include "vector/QVLSIMD.h"

vQVL_dazftzSentry::vQVL_dazftzSentry()
    : mSavedCSR(vQVL_currentSIMD->getCSR()),
      mActiveCSR(mSavedCSR | vQVL_currentSIMD->getDAZFTZMask())
{
    if (mActiveCSR != mSavedCSR)
        vQVL_currentSIMD->setCSR(mActiveCSR);
}

// Restores the whole saved value, so a rounding-mode or exception-mask change
// made inside the scope is undone too.
vQVL_dazftzSentry::~vQVL_dazftzSentry()
{
    if (mActiveCSR != mSavedCSR)
        vQVL_currentSIMD->setCSR(mSavedCSR);
}
