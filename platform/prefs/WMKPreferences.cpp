#include "platform/prefs/WMKPreferences.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

using nlohmann::json;

/** The folder that holds the configuration of every program; "" when none is known. */
std::string configFolder()
{
    if (char const* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (char const* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.config";
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::string(found->pw_dir) + "/.config";
    return {};
}

/** The file of a domain; "" when the id would leave the folder or hide the file. */
std::string domainFile(std::string const& applicationId)
{
    bool const namesAFile = !applicationId.empty() && applicationId.front() != '.'
                            && applicationId.find_first_of(std::string("/\0", 2)) == std::string::npos;
    std::string const folder = namesAFile ? configFolder() : std::string();
    return folder.empty() ? std::string() : folder + "/Quillfern/" + applicationId + ".json";
}

/** A file descriptor closed when it goes. */
struct Descriptor
{
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int const fd;
};

/** The domain's object as the file holds it; empty when the file is missing, unreadable or no object. */
json readDomain(std::string const& file)
{
    Descriptor in(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return json::object();
    std::string text;
    char chunk[8192];
    for (;;)
    {
        ssize_t const n = read(in.fd, chunk, sizeof(chunk));
        if (n > 0)
            text.append(chunk, static_cast<size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return json::object();
    }
    json document = json::parse(text, nullptr, false);
    return document.is_object() ? document : json::object();
}

bool writeAll(int fd, std::string const& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        ssize_t const n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

/**
    Sets `values` (an object) in the domain's file, keeping its other keys.
    The lock orders the read-modify-write against every other process that
    saves the same domain; the rename makes the new content appear whole.
*/
bool saveKeys(std::string const& file, json const& values)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);

    Descriptor lock(open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (lock.fd < 0)
        return false;
    while (flock(lock.fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;

    json document = readDomain(file);
    for (auto const& [key, value] : values.items())
        document[key] = value;
    // A text that is not UTF-8 is saved with U+FFFD in place of its bad bytes.
    std::string const bytes = document.dump(4, ' ', false, json::error_handler_t::replace) + "\n";

    std::string const temporary = file + ".tmp";
    bool written = false;
    {
        Descriptor out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
        written = out.fd >= 0 && writeAll(out.fd, bytes);
    }
    if (written && std::rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

/**
    The values written in this process that are not yet saved, per domain. A
    key's entry counts the handles that wrote it and have not ended; the last
    of them removes it once its save succeeded, so that later reads go to the
    file again. After a failed save the entry stays, and the value with it.
*/
struct Unsaved
{
    json value;
    int writers = 0;
};

using DomainId = std::pair<std::string, std::string>; // file, application id

struct ProcessValues
{
    std::mutex mutex;
    std::map<DomainId, std::map<std::string, Unsaved>> domains;
};

ProcessValues& processValues()
{
    static ProcessValues values;
    return values;
}

/** The value under `key`: this process's unsaved write, else the file's. */
std::optional<json> valueOf(std::string const& file, std::string const& applicationId, std::string const& key)
{
    {
        ProcessValues& values = processValues();
        std::lock_guard const guard(values.mutex);
        if (auto domain = values.domains.find({file, applicationId}); domain != values.domains.end())
            if (auto entry = domain->second.find(key); entry != domain->second.end())
                return entry->second.value;
    }
    if (file.empty())
        return std::nullopt;
    json document = readDomain(file);
    auto const entry = document.find(key);
    if (entry == document.end())
        return std::nullopt;
    return std::move(*entry);
}

/** A 32-bit integer when the value is a number with an integral value in that range. */
std::optional<int> asInt(json const& value)
{
    constexpr auto lowest = std::numeric_limits<int32_t>::min();
    constexpr auto highest = std::numeric_limits<int32_t>::max();
    if (value.is_number_unsigned())
    {
        auto const n = value.get<uint64_t>();
        return n <= static_cast<uint64_t>(highest) ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
    }
    if (value.is_number_integer())
    {
        auto const n = value.get<int64_t>();
        return n >= lowest && n <= highest ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
    }
    if (value.is_number_float())
    {
        double const d = value.get<double>();
        bool const integral = std::isfinite(d) && std::trunc(d) == d && d >= lowest && d <= highest;
        return integral ? std::optional<int>(static_cast<int>(d)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

WMKPreferences::WMKPreferences(std::string const& makerDomain, std::string const& suffix)
    : applicationId(suffix.empty() ? makerDomain : makerDomain + "." + suffix)
    , mFile(domainFile(applicationId))
{
}

WMKPreferences::~WMKPreferences()
{
    synchronize();
}

bool WMKPreferences::synchronize() noexcept
{
    if (mWrittenKeys.empty())
        return true;
    try
    {
        ProcessValues& values = processValues();
        DomainId const domain{mFile, applicationId};
        json toSave = json::object();
        {
            std::lock_guard const guard(values.mutex);
            auto const& unsaved = values.domains[domain];
            for (auto const& key : mWrittenKeys)
                toSave[key] = unsaved.at(key).value;
        }
        if (mFile.empty() || !saveKeys(mFile, toSave))
            return false;
        std::lock_guard const guard(values.mutex);
        auto& unsaved = values.domains[domain];
        for (auto const& key : mWrittenKeys)
            if (auto entry = unsaved.find(key); entry != unsaved.end() && --entry->second.writers == 0)
                unsaved.erase(entry);
        if (unsaved.empty())
            values.domains.erase(domain);
        // A later write through this handle counts as a writer again (store).
        mWrittenKeys.clear();
        return true;
    }
    catch (...)
    {
        // Allocation failed: the values stay visible in this process, unsaved.
        return false;
    }
}

PrefType::PrefType(WMKPreferences& domain, std::string entryKey)
    : key(std::move(entryKey))
    , applicationId(domain.applicationId)
    , mDomain(&domain)
{
}

int PrefType::readInt()
{
    std::optional<json> const value = valueOf(mDomain->mFile, mDomain->applicationId, key);
    std::optional<int> const n = value ? asInt(*value) : std::nullopt;
    found = n.has_value();
    return n.value_or(0);
}

std::string PrefType::readString()
{
    std::optional<json> value = valueOf(mDomain->mFile, mDomain->applicationId, key);
    found = value && value->is_string();
    return found ? std::move(value->get_ref<std::string&>()) : std::string();
}

namespace
{

/** Sets the value for the process and notes the key on the handle that will save it. */
void store(std::string const& file, std::string const& applicationId, std::vector<std::string>& writtenKeys,
           std::string const& key, json value)
{
    ProcessValues& values = processValues();
    std::lock_guard const guard(values.mutex);
    Unsaved& entry = values.domains[{file, applicationId}][key];
    entry.value = std::move(value);
    if (std::find(writtenKeys.begin(), writtenKeys.end(), key) == writtenKeys.end())
    {
        writtenKeys.push_back(key);
        ++entry.writers;
    }
}

} // namespace

PrefType& PrefType::writeInt(int value)
{
    store(mDomain->mFile, mDomain->applicationId, mDomain->mWrittenKeys, key, value);
    found = true;
    return *this;
}

PrefType& PrefType::writeString(std::string const& value)
{
    store(mDomain->mFile, mDomain->applicationId, mDomain->mWrittenKeys, key, value);
    found = true;
    return *this;
}
