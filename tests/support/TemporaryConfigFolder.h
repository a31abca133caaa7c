#pragma once

// A private configuration folder for preference tests, and plain access to
// the domain files inside it, without going through the store.

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

/**
    XDG_CONFIG_HOME (and HOME, for the fall-back) pointed at a fresh folder from
    mkdtemp for the lifetime of the object, so that tests running in parallel
    never share one and never touch the user's own settings. The folder goes
    with the object.
*/
class TemporaryConfigFolder
{
public:
    TemporaryConfigFolder()
        : mPreviousConfig(previous("XDG_CONFIG_HOME"))
        , mPreviousHome(previous("HOME"))
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "varn-prefs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        mFolder = pattern;
        setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
        setenv("HOME", mFolder.c_str(), 1);
    }

    ~TemporaryConfigFolder()
    {
        restore("XDG_CONFIG_HOME", mPreviousConfig);
        restore("HOME", mPreviousHome);
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    TemporaryConfigFolder(TemporaryConfigFolder const&) = delete;
    TemporaryConfigFolder& operator=(TemporaryConfigFolder const&) = delete;

    std::string const& folder() const { return mFolder; }

    /** Where the store keeps a domain. */
    std::string domainFile(std::string const& applicationId) const
    {
        return mFolder + "/Quillfern/" + applicationId + ".json";
    }

    /** The domain file's text; nullopt when there is no file. */
    std::optional<std::string> domainText(std::string const& applicationId) const
    {
        std::ifstream in(domainFile(applicationId), std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /** The domain file parsed; null when there is no file. */
    nlohmann::json domain(std::string const& applicationId) const
    {
        auto const text = domainText(applicationId);
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }

    void writeDomainText(std::string const& applicationId, std::string const& text) const
    {
        std::filesystem::create_directories(mFolder + "/Quillfern");
        std::ofstream(domainFile(applicationId), std::ios::binary | std::ios::trunc) << text;
    }

    void writeDomain(std::string const& applicationId, nlohmann::json const& document) const
    {
        writeDomainText(applicationId, document.dump());
    }

private:
    static std::optional<std::string> previous(char const* name)
    {
        char const* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    static void restore(char const* name, std::optional<std::string> const& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    std::optional<std::string> mPreviousConfig;
    std::optional<std::string> mPreviousHome;
    std::string mFolder;
};
