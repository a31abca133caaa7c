#pragma once

#include "ui/toolkit/core/WMKToolkitSettings.h"
#include "ui/toolkit/resources/WMKUserPrefs.h"

#include <string>

namespace juce
{

/**
    The product's constants that the widget toolkit is handed, which it does
    not know itself: the installed fonts and translation pack
    (ProductTables.h), each parameter's control accent in both themes (the
    parameter definitions) and the names of the preference domains (the build's
    VARN_MAKER_DOMAIN_ID and the product number). Message thread.
*/

/** The toolkit's settings for this product. */
WMKToolkitSettings productToolkitSettings();

/** Installs productToolkitSettings() for the process; the editor does so before it builds anything. */
void installProductToolkitSettings();

/** The domains of this product's user preferences. */
WMKUserPrefs::Domains productPreferenceDomains();

/** The maker's preference domain, a reverse-DNS name (the maker of productPreferenceDomains()). */
std::string makerPreferenceDomain();

} // namespace juce
