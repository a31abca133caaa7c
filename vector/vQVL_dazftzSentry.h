#pragma once

/**
    Scope guard (any thread; destroyed on the thread that made it) that puts the
    calling thread's MXCSR into denormals-are-zero and flush-to-zero mode and
    restores the previous value when it ends. Writes the register only when the
    mode actually changes, so nested guards cost one read each. Allocates
    nothing; safe on the audio thread.
*/
class vQVL_dazftzSentry
{
public:
    vQVL_dazftzSentry();
    ~vQVL_dazftzSentry();

    vQVL_dazftzSentry(vQVL_dazftzSentry const&) = delete;
    vQVL_dazftzSentry& operator=(vQVL_dazftzSentry const&) = delete;

private:
    long mSavedCSR;
    long mActiveCSR;
};
