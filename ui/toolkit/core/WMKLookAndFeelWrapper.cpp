#include "ui/toolkit/core/WMKLookAndFeelWrapper.h"

namespace juce
{

namespace
{

/** The process's one shared instance, if alive; made on first use, destroyed at exit. */
struct SharedHolder
{
    juce::SpinLock lock;
    std::weak_ptr<WMKLookAndFeelWrapper> instance;
};

SharedHolder& sharedHolder()
{
    static SharedHolder holder;
    return holder;
}

} // namespace

WMKLookAndFeelWrapper::WMKLookAndFeelWrapper()
{
    // The look-and-feel is whole by now; should installing it throw, the
    // member is destroyed as the exception leaves, so leave nothing pointing at it.
    try
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    }
    catch (...)
    {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        throw;
    }
}

WMKLookAndFeelWrapper::~WMKLookAndFeelWrapper()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

std::shared_ptr<WMKLookAndFeelWrapper> WMKLookAndFeelWrapper::getShared()
{
    SharedHolder& holder = sharedHolder();
    juce::SpinLock::ScopedLockType const locked(holder.lock);
    if (auto live = holder.instance.lock())
        return live;
    auto made = std::make_shared<WMKLookAndFeelWrapper>();
    holder.instance = made;
    return made;
}

} // namespace juce
