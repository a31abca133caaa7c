#pragma once

#include <string>
#include <vector>

/**
    A handle on one application domain of the user's preferences. A domain is
    one JSON object in $XDG_CONFIG_HOME/Quillfern/<applicationId>.json
    (~/.config/Quillfern/ when XDG_CONFIG_HOME is unset or not absolute).

    The handle lives on the stack of the one operation that uses it; values are
    read and written through `PrefType` entries built from it. A value written
    through any handle is seen at once by every later read in this process.
    synchronize, or else the handle's end, saves the keys written through it
    (each save the keys written since the last one): under an exclusive flock on
    "<file>.lock" it reads the file again, sets those keys (other keys, also
    those another process saved meanwhile, stay as they are), writes the whole
    object to "<file>.tmp" in the same folder and renames that over the file, so
    a reader in any process sees the old file or the new one, never a part. A
    handle through which nothing was written touches no file.

    The store reports nothing: a missing file, one that cannot be parsed or one
    whose top level is not an object reads as empty; a save that fails leaves
    the written values visible in this process only. No fsync: a preference is
    not worth stalling the message thread on the disk.

    Any thread, one thread per handle and its entries; the values written but
    not yet saved are shared by the process behind a mutex.
*/
class WMKPreferences
{
public:
    /** The domain `makerDomain`, or `makerDomain` + "." + `suffix` when the suffix is not empty. */
    WMKPreferences(std::string const& makerDomain, std::string const& suffix);

    /**
        Saves the keys written through this handle since its last successful
        save; true when the file took them (also when nothing was waiting).
        After a failure the keys stay waiting, and their values visible in
        this process only, so a caller that must know the store works asks
        this rather than reading a value back. Never throws.
    */
    bool synchronize() noexcept;

    /** Saves what is still waiting, as synchronize does; never throws. */
    ~WMKPreferences();

    WMKPreferences(WMKPreferences const&) = delete;
    WMKPreferences& operator=(WMKPreferences const&) = delete;

    std::string const applicationId;

private:
    friend class PrefType;

    /** The domain's file; empty when no configuration folder is known or the id cannot name a file. */
    std::string const mFile;
    /** Keys written through this handle and not yet saved, each once. */
    std::vector<std::string> mWrittenKeys;
};

/**
    One value slot in one domain, built per read or write. Copyable; it must
    not outlive the handle it was built from.

    Types: a JSON integer, or a number with an integral value, inside the 32-bit
    range is an integer; a string is a text; anything else (2.5, 3000000000,
    booleans, arrays, objects, null) is found by neither read. Writes store a
    JSON integer or a JSON string. Texts are read whole, whatever their length.
*/
class PrefType
{
public:
    PrefType(WMKPreferences& domain, std::string key);

    /** The value as an integer; 0 and `found` false when there is none. */
    int readInt();
    /** The value as a text; "" and `found` false when there is none. */
    std::string readString();

    /** Stores the value for the whole process; `found` becomes true. Saved when the handle ends. */
    PrefType& writeInt(int value);
    PrefType& writeString(std::string const& value);

    std::string key;
    std::string applicationId;
    /** false until a read finds a usable value or a write is made. */
    bool found = false;

private:
    WMKPreferences* mDomain;
};
