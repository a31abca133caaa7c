/*
 * Hosts one LV2 plug-in through lilv. The constructor finds the plug-in, offers it the host
 * features, instantiates it, connects its ports to buffers owned by State and activates it. From
 * then on data passes through those buffers: the caller fills the inputs and controls and queues
 * atoms, run delivers the queue and processes a block, and the outputs and received events are
 * read in place. Host and plug-in share one URID map, so the numbers in atoms mean the same on
 * both sides.
 */
#include "tests/support/LilvPeer.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace testsupport
{

namespace
{

/** The URID map a plug-in may require: every URI gets the next number. */
struct UridMap
{
    // A URI's number is its index plus 1, because LV2 reserves 0 for no URID: the first URI gets
    // 1, the second 2. Entries must stay in place, since the plug-in may keep the numbers it was
    // given.
    std::vector<std::string> uris;

    static LV2_URID map(LV2_URID_Map_Handle handle, char const* uri)
    {
        auto& self = *static_cast<UridMap*>(handle);
        auto const found = std::find(self.uris.begin(), self.uris.end(), uri);
        if (found != self.uris.end())
            return static_cast<LV2_URID>(found - self.uris.begin() + 1);
        self.uris.emplace_back(uri);
        return static_cast<LV2_URID>(self.uris.size());
    }
};

constexpr size_t kAtomCapacity = 8192;

/** An atom sequence buffer, 8-byte aligned as LV2 wants. */
struct AtomBuffer
{
    // The 64-bit elements provide the alignment: 8192 / 8 = 1024 words.
    std::vector<uint64_t> words = std::vector<uint64_t>(kAtomCapacity / sizeof(uint64_t), 0);
    bool output = false;

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(words.data()); }
};

} // namespace

// Holds everything the plug-in is given pointers to. The features and options point at other
// members of the same object, so a State must stay at one address; LilvPeer keeps it on the heap
// for that.
struct LilvPeer::State
{
    LilvWorld* world = nullptr;
    LilvInstance* instance = nullptr;
    LilvPlugin const* plugin = nullptr;
    UridMap uridMap;
    LV2_URID_Map mapFeature{};
    LV2_Feature mapFeatureEntry{};
    // Block length and rate for plug-ins that insist on being told them.
    int32_t blockLength = 0;
    float rate = 0.0f;
    std::array<LV2_Options_Option, 4> options{};
    LV2_Feature optionsFeature{};
    LV2_Feature boundedBlockFeature{};
    std::vector<LV2_Feature const*> features;
    std::vector<std::vector<float>> audioIn;
    std::vector<std::vector<float>> audioOut;
    // One slot for each port index, used only by control ports. The plug-in holds the addresses of
    // these slots, so the vector must not be resized once the ports are connected.
    std::vector<float> controls;
    std::vector<std::vector<float>> cv;
    std::vector<AtomBuffer> atoms;
    LV2_URID sequenceType = 0;
    LV2_URID chunkType = 0;
    // Events queued for the next run: each a frame time followed by its atom, padded to 8 bytes.
    std::vector<uint8_t> pending;
    LilvState* saved = nullptr;

    // Also runs when the LilvPeer constructor throws, hence the null checks. The world goes last
    // because the instance and the saved state were made from it.
    ~State()
    {
        if (saved)
            lilv_state_free(saved);
        if (instance)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (world)
            lilv_world_free(world);
    }

    bool is(LilvPort const* port, char const* classUri)
    {
        LilvNode* node = lilv_new_uri(world, classUri);
        bool const result = lilv_port_is_a(plugin, port, node);
        lilv_node_free(node);
        return result;
    }

    void connectPorts(uint32_t maxBlock)
    {
        uint32_t const count = lilv_plugin_get_num_ports(plugin);
        controls.assign(count, 0.0f);
        std::vector<float> defaults(count, 0.0f);
        // A port without a default comes back as NaN, which connectPort turns into 0.
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        // Reserve so the blocks handed to the plug-in never move.
        audioIn.reserve(count);
        audioOut.reserve(count);
        cv.reserve(count);
        atoms.reserve(count);
        // Going up by port index is what puts the audio blocks in port order.
        for (uint32_t p = 0; p < count; ++p)
            connectPort(p, lilv_plugin_get_port_by_index(plugin, p), defaults[p], maxBlock);
    }

    void connectPort(uint32_t p, LilvPort const* port, float defaultValue, uint32_t maxBlock)
    {
        bool const input = is(port, LV2_CORE__InputPort);
        void* location = nullptr;
        if (is(port, LV2_CORE__AudioPort))
        {
            auto& blocks = input ? audioIn : audioOut;
            location = blocks.emplace_back(maxBlock, 0.0f).data();
        }
        else if (is(port, LV2_CORE__ControlPort))
        {
            controls[p] = std::isnan(defaultValue) ? 0.0f : defaultValue;
            location = &controls[p];
        }
        else if (is(port, LV2_CORE__CVPort))
        {
            location = cv.emplace_back(maxBlock, 0.0f).data();
        }
        else if (is(port, LV2_ATOM__AtomPort))
        {
            auto& buffer = atoms.emplace_back();
            buffer.output = !input;
            location = buffer.sequence();
        }
        // A port of none of the classes above is connected to null.
        lilv_instance_connect_port(instance, p, location);
    }

    // Must run before each block, because the plug-in overwrites the header of an output sequence
    // with what it wrote, and an input must lose the events of the last run.
    void prepareAtoms()
    {
        bool firstInput = true;
        for (auto& buffer : atoms)
        {
            auto* sequence = buffer.sequence();
            sequence->atom.type = buffer.output ? chunkType : sequenceType;
            // An output announces the room after its atom header, 8192 - 8 = 8184 bytes. An empty
            // input holds just the sequence body, 8 bytes for unit and pad.
            sequence->atom.size = buffer.output ? static_cast<uint32_t>(kAtomCapacity - sizeof(LV2_Atom))
                                                : static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body));
            sequence->body.unit = 0;
            sequence->body.pad = 0;
            if (!buffer.output && firstInput)
            {
                firstInput = false;
                // The sequence header takes 16 bytes, so up to 8176 bytes of events fit.
                if (pending.size() > kAtomCapacity - sizeof(LV2_Atom_Sequence))
                    throw std::runtime_error("LilvPeer: too many queued events");
                // Events start right behind the sequence header, and the size must grow by the
                // same number of bytes for the plug-in to see them.
                std::memcpy(sequence + 1, pending.data(), pending.size());
                sequence->atom.size += static_cast<uint32_t>(pending.size());
            }
        }
        // Emptied so that an event is delivered in one run only.
        pending.clear();
    }

    // Returns the very slot the plug-in is connected to, so a write is seen at the next run, and
    // an output control reads as the plug-in left it.
    float& control(std::string const& symbol)
    {
        LilvNode* node = lilv_new_string(world, symbol.c_str());
        LilvPort const* port = lilv_plugin_get_port_by_symbol(plugin, node);
        lilv_node_free(node);
        if (!port || !is(port, LV2_CORE__ControlPort))
            throw std::runtime_error("LilvPeer: no control port " + symbol);
        return controls[lilv_port_get_index(plugin, port)];
    }

    AtomBuffer& firstAtom(bool output)
    {
        for (auto& buffer : atoms)
            if (buffer.output == output)
                return buffer;
        throw std::runtime_error(output ? "LilvPeer: no atom output" : "LilvPeer: no atom input");
    }
};

LilvPeer::LilvPeer(std::string const& uri, double sampleRate, uint32_t maxBlock) : state(std::make_unique<State>())
{
    State& s = *state;
    s.world = lilv_world_new();
    lilv_world_load_all(s.world);
    LilvNode* uriNode = lilv_new_uri(s.world, uri.c_str());
    s.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(s.world), uriNode);
    lilv_node_free(uriNode);
    if (!s.plugin)
        throw std::runtime_error("LilvPeer: " + uri + " is not installed");

    // The features must be complete before instantiation, when the plug-in reads them.
    s.mapFeature = LV2_URID_Map{&s.uridMap, &UridMap::map};
    s.mapFeatureEntry = LV2_Feature{LV2_URID__map, &s.mapFeature};
    s.blockLength = static_cast<int32_t>(maxBlock);
    s.rate = static_cast<float>(sampleRate);
    auto const map = [&s](char const* name) { return UridMap::map(&s.uridMap, name); };
    LV2_URID const intType = map(LV2_ATOM__Int);
    // Options carry pointers to their values, so these live in State rather than in locals. The
    // zeroed entry ends the list.
    s.options = {{{LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &s.blockLength},
                  {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType, &s.blockLength},
                  {LV2_OPTIONS_INSTANCE, 0, map(LV2_PARAMETERS__sampleRate), sizeof(float), map(LV2_ATOM__Float), &s.rate},
                  {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}}};
    s.optionsFeature = LV2_Feature{LV2_OPTIONS__options, s.options.data()};
    s.boundedBlockFeature = LV2_Feature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // The null pointer ends the list, as LV2 requires.
    s.features = {&s.mapFeatureEntry, &s.optionsFeature, &s.boundedBlockFeature, nullptr};
    s.sequenceType = UridMap::map(&s.uridMap, LV2_ATOM__Sequence);
    s.chunkType = UridMap::map(&s.uridMap, LV2_ATOM__Chunk);

    s.instance = lilv_plugin_instantiate(s.plugin, sampleRate, s.features.data());
    if (!s.instance)
        throw std::runtime_error("LilvPeer: " + uri + " did not instantiate");
    // Ports are connected before activation, so the plug-in has its buffers before the first run.
    s.connectPorts(maxBlock);
    lilv_instance_activate(s.instance);
}

LilvPeer::~LilvPeer() = default;

void LilvPeer::setControl(std::string const& symbol, float value) { state->control(symbol) = value; }

float LilvPeer::control(std::string const& symbol) const { return state->control(symbol); }

// The buffers, control values and queued events on the host's side stay as they are.
void LilvPeer::reactivate()
{
    lilv_instance_deactivate(state->instance);
    lilv_instance_activate(state->instance);
}

void LilvPeer::run(uint32_t n)
{
    state->prepareAtoms();
    lilv_instance_run(state->instance, n);
}

std::vector<std::vector<float>>& LilvPeer::inputs() { return state->audioIn; }

std::vector<std::vector<float>>& LilvPeer::outputs() { return state->audioOut; }

LV2_URID LilvPeer::map(char const* uri) { return UridMap::map(&state->uridMap, uri); }

// Appends the event header, then the body, then zeros up to the next multiple of 8, where the next
// event must start. A float atom takes 16 + 4 = 20 bytes, padded to (20 + 7) / 8 * 8 = 24.
void LilvPeer::send(LV2_Atom const& atom)
{
    auto& pending = state->pending;
    LV2_Atom_Event header{};
    // With every event at frame 0 the queue keeps the time order a sequence needs, and events
    // arrive in the order they were sent.
    header.time.frames = 0;
    header.body = atom;
    auto const* headerBytes = reinterpret_cast<uint8_t const*>(&header);
    // The body is read from the memory right behind the atom, so the caller must pass an atom that
    // sits in front of its atom.size body bytes, not a copied header.
    auto const* body = reinterpret_cast<uint8_t const*>(&atom + 1);
    pending.insert(pending.end(), headerBytes, headerBytes + sizeof(header));
    pending.insert(pending.end(), body, body + atom.size);
    pending.resize((pending.size() + 7) / 8 * 8, 0);
}

void LilvPeer::sendPatchSet(std::string const& propertyUri, float value)
{
    // Routes the forge through this peer's own map, so the message uses the numbers the plug-in
    // knows.
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, char const* uri) { return static_cast<LilvPeer*>(h)->map(uri); }};
    LV2_Atom_Forge forge{};
    lv2_atom_forge_init(&forge, &map);
    // Aligned to 8 because the bytes are read back as an atom. The message needs 64 bytes: 16 for
    // the object's header and 24 for each of the two properties.
    alignas(8) std::array<uint8_t, 256> message{};
    LV2_Atom_Forge_Frame frame{};
    lv2_atom_forge_set_buffer(&forge, message.data(), message.size());
    // The open frame makes the forge add what follows to the object's size, until the pop closes
    // it.
    lv2_atom_forge_object(&forge, &frame, 0, map.map(this, LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, map.map(this, LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, map.map(this, propertyUri.c_str()));
    lv2_atom_forge_key(&forge, map.map(this, LV2_PATCH__value));
    lv2_atom_forge_float(&forge, value);
    lv2_atom_forge_pop(&forge, &frame);
    send(*reinterpret_cast<LV2_Atom const*>(message.data()));
}

// Refers to the live buffer, which the next run rewrites. If its type is still the chunk type
// after a run, the plug-in wrote no sequence.
LV2_Atom_Sequence const& LilvPeer::received() { return *state->firstAtom(true).sequence(); }

void LilvPeer::saveState()
{
    State& s = *state;
    if (s.saved)
        lilv_state_free(s.saved);
    // No callback for port values is passed, so control values are not part of the saved state. If
    // saving fails, the old state is already gone and restoreState will throw.
    s.saved = lilv_state_new_from_instance(s.plugin, s.instance, &s.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                           s.features.data());
    if (!s.saved)
        throw std::runtime_error("LilvPeer: the plug-in's state could not be saved");
}

void LilvPeer::restoreState()
{
    State& s = *state;
    if (!s.saved)
        throw std::runtime_error("LilvPeer: no saved state");
    // Without a callback to set port values, the controls keep what setControl last gave them.
    lilv_state_restore(s.saved, s.instance, nullptr, nullptr, 0, s.features.data());
}

} // namespace testsupport
