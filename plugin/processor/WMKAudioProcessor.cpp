/*
 * Sets up the plug-in's processor and answers the host's general questions. Construction connects
 * the preset store, readies the preset files and then creates the parameters, whose start values
 * come from the favourite preset where it holds valid ones. A later change of favourite moves only
 * the reference values. The bus rules rest on the channel-layout table, and the editor comes from
 * the factory given at construction.
 */
#include "plugin/processor/WMKAudioProcessor.h"

#include "dsp/core/QVLGuarded.h"
#include "plugin/processor/ChannelLayouts.h"
#include "definitions/ParameterValueMapping.h"
#include "definitions/ProductTables.h"
#include "definitions/WMKParameterDefinition.h"
#include "plugin/state/WMKPresetStoreConnections.h"

#include <algorithm>

namespace juce
{

// Static because its result goes to the base-class constructor, before any member of this class
// exists.
AudioProcessor::BusesProperties WMKAudioProcessor::defaultBuses()
{
    auto const [in, out] = defaultBusLayout();
    return BusesProperties()
        .withInput("Input", layoutIndexToChannelSet(in), true)
        .withOutput("Output", layoutIndexToChannelSet(out), true);
}

WMKAudioProcessor::WMKAudioProcessor(QVLPublicDSP::EngineFactory engineFactory, std::string startupFailure,
                                     EditorFactory editorFactory)
    : AudioProcessor(defaultBuses()),
      mParameterManager(*this, &mUndoManager),
      mPresetController(std::make_shared<WMKPresetController>(*this)),
      mSpareBindingNodes(spareBindingNodes()),
      mEngineFactory(std::move(engineFactory)),
      mEditorFactory(std::move(editorFactory)),
      mStartupFailure(std::move(startupFailure))
{
    connectPresetStore(*this, mParameterManager, mPresetController);
    // A restored state brings its own MIDI bindings, so each replacement must pass them on to the
    // audio thread.
    mPluginState.stateReplaced.connect(this, &WMKAudioProcessor::midiMapUpdated);
    mPresetController->initialisePresetFiles();
    // Comes last because the start values are read from the preset controller, whose files must be
    // ready by then.
    createParameters();
}

WMKAudioProcessor::~WMKAudioProcessor()
{
    // A queued handleAsyncUpdate must not run on a processor whose members are already gone.
    cancelPendingUpdate();
}

float WMKAudioProcessor::startValue(uint32_t index, WMKPresetController::Preset const* favourite) const
{
    auto const& definition = parameterDefinitions[index];
    // Falls back per parameter, not per preset: a favourite holding 40 values leaves parameters 40
    // to 47 at their defaults.
    if (favourite == nullptr || index >= favourite->values.size() || !favourite->values[index].isValid())
        return definition.defaultValue;
    float const plain = normalisedToPlain(index, favourite->values[index].get());
    if (plain < definition.minValue)
        return definition.minValue;
    if (plain >= definition.maxValue)
        return definition.maxValue;
    return plain;
}

void WMKAudioProcessor::createParameters()
{
    auto const& presets = mPresetController->getPresets();
    // An index at or past the end of the list means there is no favourite.
    unsigned const favouriteIndex = mPresetController->getFavouritePreset();
    std::optional<WMKPresetController::Preset> favourite;
    if (favouriteIndex < presets.size())
        favourite = presets[favouriteIndex];

    // LV2 turns ids into Turtle names and replaces a leading digit, so plain
    // numbers would collide there; everything else keys on the index.
    bool const letterIds = wrapperType == wrapperType_LV2;
    for (uint32_t i = 0; i < kNumParameters; ++i)
    {
        String const id = letterIds ? "p" + String(i) : String(i);
        // addParameter passes ownership to the AudioProcessor base, so the two arrays only borrow
        // the pointer and must not delete it. Adding in index order makes the host's parameter
        // index equal to i.
        auto* parameter = new WMKAudioParameter(id, i, startValue(i, favourite ? &*favourite : nullptr));
        mParameters[i] = parameter;
        mParametersUI[i] = parameter;
        mHandsOverPreviousValue[i] = parameterDefinitions[i].valueMode == 1;
        addParameter(parameter);
    }
    // Separate passes keep the order right: all parameters exist before the first one registers,
    // and all have registered before the first link notification, so a link may point to a higher
    // index.
    for (auto* parameter : mParameters)
        parameter->registerWithLinkTargets();
    for (auto* parameter : mParameters)
        for (auto const& [key, target] : parameter->linkTargets)
            target->onLinkedParameterChanged(parameter->key);
}

// Writes through mParameters, so it must not run before createParameters has filled the array.
void WMKAudioProcessor::onFavouritePresetChanged()
{
    auto const& presets = mPresetController->getPresets();
    unsigned const favouriteIndex = mPresetController->getFavouritePreset();
    auto const* favourite = favouriteIndex < presets.size() ? &presets[favouriteIndex] : nullptr;
    for (uint32_t i = 0; i < kNumParameters; ++i)
    {
        float reference = parameterDefinitions[i].defaultValue;
        if (favourite != nullptr && i < favourite->values.size() && favourite->values[i].isValid())
            reference = normalisedToPlain(i, favourite->values[i].get());
        mParameters[i]->referenceValue.store(reference);
    }
}

const String WMKAudioProcessor::getName() const { return String(productName); }

StringArray WMKAudioProcessor::getAlternateDisplayNames() const
{
    StringArray names;
    for (auto const& n : alternateDisplayNames)
        names.add(String(n));
    return names;
}

// Frees nothing: the DSP host and the working buffers stay in place when the host stops playback.
void WMKAudioProcessor::releaseResources() {}
double WMKAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool WMKAudioProcessor::acceptsMidi() const { return true; }
bool WMKAudioProcessor::producesMidi() const { return false; }
// Without an editor factory the host shows its generic controls.
bool WMKAudioProcessor::hasEditor() const { return static_cast<bool>(mEditorFactory); }

AudioProcessorEditor* WMKAudioProcessor::createEditor()
{
    // The same test as in hasEditor; the factory is const after construction, so the two answers
    // always agree.
    if (!mEditorFactory)
        return nullptr;
    // An editor that cannot be made leaves the host without one.
    return QVLGuarded::call([&] { return mEditorFactory(*this); }, static_cast<AudioProcessorEditor*>(nullptr));
}

void WMKAudioProcessor::keepDrawingDescription(std::function<std::shared_ptr<void const>()> const& load)
{
    // load must not call keepDrawingDescription itself, as re-entering the same once_flag can
    // deadlock.
    std::call_once(mDrawingDescriptionOnce, [&] { mDrawingDescription = load(); });
}

// One fixed, unnamed program is reported because some hosts cope badly with none; presets are
// handled by the preset controller instead.
int WMKAudioProcessor::getNumPrograms() { return 1; }
int WMKAudioProcessor::getCurrentProgram() { return 0; }
void WMKAudioProcessor::setCurrentProgram(int) {}
const String WMKAudioProcessor::getProgramName(int) { return {}; }
void WMKAudioProcessor::changeProgramName(int, const String&) {}

bool WMKAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    auto const input = layouts.getMainInputChannelSet();
    auto const output = layouts.getMainOutputChannelSet();
    int const in = channelSetToLayoutIndex(input);
    int const out = channelSetToLayoutIndex(output);
    // Mono to mono, mono to stereo and stereo to stereo pass; stereo to mono is (1, 0) and is
    // refused. Sets outside the table, including disabled ones, have index -1 and fail here
    // already.
    bool const accepted = (in == 0 && out == 0) || (in == 0 && out == 1) || (in == 1 && out == 1);
    return accepted && input.size() > 0 && output.size() > 0 && !input.isDiscreteLayout() &&
           !output.isDiscreteLayout();
}

std::string WMKAudioProcessor::getLastPrepareError() const
{
    // The returned copy is made before the guard is released, so the caller can use it without the
    // mutex.
    std::lock_guard<std::mutex> guard(mErrorMutex);
    return mLastPrepareError;
}

} // namespace juce
