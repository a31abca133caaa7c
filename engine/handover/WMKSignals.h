#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/*
    Signals and slots for objects that live on one thread.

    An object that announces something owns a WMKSignals::Signal; receivers derive
    from WMKSignals::Trackable and connect their member functions, or callables
    on their behalf, to it. Emitting calls every connected slot in connection
    order. A connection ends when it is disconnected, when its receiver is
    destroyed or when its signal is destroyed, whichever comes first, so a
    signal never calls into a destroyed receiver.

    Each signal keeps its slots in a ring of links with a head link. Emission
    walks the ring from the head and calls every link that still holds a slot, so
    a slot connected during an emission is called by that same emission, and a
    slot unlinked before the emission reaches it is not.

    No locks and no atomics of our own: connecting, disconnecting, emitting and
    destroying one signal, and destroying its receivers, must not overlap in time.
    While a slot runs it must not disconnect its own connection, destroy its own
    receiver or destroy the emitting signal; it may connect new slots and
    disconnect others.
*/
namespace WMKSignals
{

/** Placeholder for the N-th emitted argument (N from 1) when a member is bound into a slot. */
template <int N>
struct ArgPlaceholder
{
};

} // namespace WMKSignals

template <int N>
struct std::is_placeholder<WMKSignals::ArgPlaceholder<N>> : std::integral_constant<int, N>
{
};

namespace WMKSignals
{

class Trackable;

template <typename Signature, typename Collector>
class Signal;

namespace Lib
{

/** Default result collector; for slots returning nothing it collects nothing and never stops an emission. */
template <typename R>
struct CollectorDefault;

template <>
struct CollectorDefault<void>
{
};

/** Calls one slot and hands its result to the collector (thread of the emitting signal). */
template <typename Collector, typename Signature>
class CollectorInvocation;

template <typename Collector, typename... Args>
class CollectorInvocation<Collector, void(Args...)>
{
protected:
    /** Calls the slot; true when the emission goes on. */
    static bool invoke(Collector&, std::function<void(Args...)> const& slot, Args... args)
    {
        slot(args...);
        return true;
    }
};

/** Number of parameters of a pointer to member function. */
template <typename Member>
struct MemberArity;

template <typename C, typename R, typename... P>
struct MemberArity<R (C::*)(P...)> : std::integral_constant<std::size_t, sizeof...(P)>
{
};

template <typename C, typename R, typename... P>
struct MemberArity<R (C::*)(P...) const> : std::integral_constant<std::size_t, sizeof...(P)>
{
};

template <typename C, typename R, typename... P>
struct MemberArity<R (C::*)(P...) noexcept> : std::integral_constant<std::size_t, sizeof...(P)>
{
};

template <typename C, typename R, typename... P>
struct MemberArity<R (C::*)(P...) const noexcept> : std::integral_constant<std::size_t, sizeof...(P)>
{
};

/** Abstract handle of one connection (thread of its signal). */
class ConnectionBase
{
public:
    ConnectionBase() = default;
    ConnectionBase(ConnectionBase const&) = delete;
    ConnectionBase& operator=(ConnectionBase const&) = delete;
    virtual ~ConnectionBase() = default;

    /** Removes the slot from its signal; harmless when repeated or when the slot is already gone. */
    virtual void disconnect() noexcept = 0;
};

template <typename Signature, typename Collector>
class ProtoSignal;

/** Owns the ring of slots of one signal and emits to them (thread of the signal's owner). */
template <typename Collector, typename R, typename... Args>
class ProtoSignal<R(Args...), Collector> : private CollectorInvocation<Collector, R(Args...)>
{
    static_assert(std::is_void_v<R>, "signals return nothing");

public:
    using Function = std::function<R(Args...)>;

    /** One element of the ring: a slot, or the head that starts and ends the ring. */
    struct SignalLink
    {
        SignalLink* next = nullptr;
        SignalLink* prev = nullptr;
        Function function;
        int refCount = 1;

        /** Empties the slot, takes the link out of the ring and drops the ring's reference. */
        void unlink() noexcept
        {
            function = nullptr;
            next->prev = prev;
            prev->next = next;
            release();
        }

        void release() noexcept
        {
            if (--refCount == 0)
                delete this;
        }
    };

    ProtoSignal() = default;
    ProtoSignal(ProtoSignal const&) = delete;
    ProtoSignal& operator=(ProtoSignal const&) = delete;

    ~ProtoSignal()
    {
        if (callbackRing == nullptr)
            return;
        while (callbackRing->next != callbackRing)
            callbackRing->next->unlink();
        // The head holds two references, so it goes only here.
        callbackRing->release();
        callbackRing->release();
    }

    /** Calls every connected slot, in connection order, each with its own copy of the arguments. */
    void emit(Args... args)
    {
        if (callbackRing == nullptr)
            return;
        Collector collector;
        SignalLink* link = callbackRing;
        do
        {
            if (link->function)
            {
                if (!this->invoke(collector, link->function, args...))
                    return;
            }
            link = link->next;
        } while (link != callbackRing);
    }

protected:
    /** Head of the ring; null until the first connection, then kept until the signal goes. */
    SignalLink* callbackRing = nullptr;
};

/** Handle of one slot of one signal; owned by the signal, tracked weakly by the receiver (thread of the signal). */
template <typename Signature, typename Collector>
class Connection;

template <typename Collector, typename R, typename... Args>
class Connection<R(Args...), Collector> final : public ConnectionBase
{
public:
    using SignalLink = typename ProtoSignal<R(Args...), Collector>::SignalLink;

    Connection(SignalLink** head, SignalLink* slotLink) noexcept : ringHead(head), link(slotLink) {}

    ~Connection() override { disconnect(); }

    /** True once the slot is gone: disconnected, its receiver destroyed, or its signal destroyed. */
    bool ended() const noexcept { return ringHead == nullptr; }

    void disconnect() noexcept override
    {
        if (ringHead == nullptr)
            return;
        if (SignalLink* const head = *ringHead)
        {
            for (SignalLink* l = head->next; l != head; l = l->next)
            {
                if (l == link)
                {
                    l->unlink();
                    break;
                }
            }
        }
        ringHead = nullptr;
    }

private:
    /** The signal's callbackRing member; null once disconnected. */
    SignalLink** ringHead;
    SignalLink* link;
};

} // namespace Lib

/** Base of every receiver: its destruction ends every connection made to it (thread of its signals). */
class Trackable
{
public:
    Trackable() = default;
    Trackable(Trackable const&) = delete;
    Trackable& operator=(Trackable const&) = delete;

    virtual ~Trackable()
    {
        for (auto const& tracked : trackedConnections)
        {
            if (auto const connection = tracked.lock())
                connection->disconnect();
        }
    }

protected:
    /** Every connection made to this object, in connection order; never pruned. */
    std::vector<std::weak_ptr<Lib::ConnectionBase>> trackedConnections;

private:
    template <typename Signature, typename Collector>
    friend class Signal;
};

/** A signal of one call signature (thread of its owner; most signals live on the message thread). */
template <typename Signature, typename Collector = Lib::CollectorDefault<typename std::function<Signature>::result_type>>
class Signal;

template <typename Collector, typename R, typename... Args>
class Signal<R(Args...), Collector> : public Lib::ProtoSignal<R(Args...), Collector>
{
    using Base = Lib::ProtoSignal<R(Args...), Collector>;
    using SignalLink = typename Base::SignalLink;
    using ConnectionType = Lib::Connection<R(Args...), Collector>;

public:
    Signal() = default;

    virtual ~Signal()
    {
        // Last connected first. Disconnecting explicitly leaves no handle pointing
        // into this signal, even one that someone else still holds.
        while (!connections.empty())
        {
            connections.back()->disconnect();
            connections.pop_back();
        }
    }

    /**
        Connects receiver->member. The member receives the leading emitted
        arguments, as many as it takes beyond the fixed ones (the rest are
        dropped), then the fixed arguments in the order given. The connection is
        owned by the signal and tracked by the receiver. On allocation failure
        std::bad_alloc propagates and nothing is connected.
    */
    template <typename Receiver, typename Member, typename... Fixed>
        requires std::is_member_function_pointer_v<Member>
    void connect(Receiver* receiver, Member member, Fixed... fixed)
    {
        static_assert(std::is_base_of_v<Trackable, Receiver>, "receivers derive from WMKSignals::Trackable");
        constexpr std::size_t parameters = Lib::MemberArity<Member>::value;
        constexpr std::size_t emitted = parameters >= sizeof...(Fixed) ? parameters - sizeof...(Fixed) : 0;
        static_assert(parameters >= sizeof...(Fixed) && emitted <= sizeof...(Args),
                      "the member takes at most the emitted arguments, then the fixed ones");

        attach(*receiver, bindSlot(receiver, member, std::make_index_sequence<emitted>{}, std::move(fixed)...));
    }

    /**
        Connects a callable that takes the emitted arguments, on behalf of owner:
        the connection ends with whichever of this signal and owner goes first.
        The connection is owned by the signal and tracked by the owner. On
        allocation failure std::bad_alloc propagates and nothing is connected.
    */
    template <typename Callable>
    void connect(Callable callable, Trackable* owner)
    {
        static_assert(std::is_invocable_v<Callable&, Args...>, "the callable takes the emitted arguments");
        attach(*owner, typename Base::Function(std::move(callable)));
    }

private:
    /** Appends function at the ring's end as a connection tracked by tracker. */
    void attach(Trackable& tracker, typename Base::Function function)
    {
        // Everything that can fail comes before the ring changes.
        reserveOneMore(tracker.trackedConnections);
        // A long-lived signal whose receivers come and go would otherwise keep
        // a record of every connection it ever made; the ended ones are dropped
        // before the vector grows (order kept, nothing allocated).
        if (connections.size() == connections.capacity())
            std::erase_if(connections, [](auto const& connection) { return connection->ended(); });
        reserveOneMore(connections);
        if (this->callbackRing == nullptr)
        {
            auto* head = new SignalLink;
            head->refCount = 2;
            head->next = head;
            head->prev = head;
            this->callbackRing = head;
        }
        auto slotLink = std::make_unique<SignalLink>();
        slotLink->function = std::move(function);
        auto connection = std::make_shared<ConnectionType>(&this->callbackRing, slotLink.get());

        // No allocation from here on.
        SignalLink* const head = this->callbackRing;
        SignalLink* const link = slotLink.release();
        link->prev = head->prev;
        link->next = head;
        head->prev->next = link;
        head->prev = link;

        tracker.trackedConnections.push_back(connection);
        connections.push_back(std::move(connection));
    }

    template <typename Vector>
    static void reserveOneMore(Vector& v)
    {
        if (v.size() == v.capacity())
            v.reserve(v.empty() ? 4 : 2 * v.size());
    }

    /** Binds the first sizeof...(I) emitted arguments; a bound call ignores the arguments beyond them. */
    template <typename Receiver, typename Member, std::size_t... I, typename... Fixed>
    static auto bindSlot(Receiver* receiver, Member member, std::index_sequence<I...>, Fixed... fixed)
    {
        return std::bind(member, receiver, ArgPlaceholder<static_cast<int>(I) + 1>{}..., std::move(fixed)...);
    }

    /** A strong reference to each connection made here, in connection order; ended ones until the vector must grow. */
    std::vector<std::shared_ptr<ConnectionType>> connections;
};

} // namespace WMKSignals
