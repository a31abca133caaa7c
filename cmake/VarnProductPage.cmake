# The product page address is configuration, but the editor offers "Paste From
# Clipboard" only for text that holds the product's lower-case word "varn",
# and every preset link it writes starts with this address. An address
# without that word would make every copied link unpastable without any
# error, so the configure step refuses it.
function(varn_check_product_page_url address)
    string(FIND "${address}" "varn" position)
    if(position EQUAL -1)
        message(FATAL_ERROR
            "VARN_PRODUCT_PAGE_URL is \"${address}\", which does not contain the lower-case word \"varn\". "
            "Preset links start with this address and the editor pastes only text that contains \"varn\", "
            "so with this address no copied link could be pasted back. Choose an address that contains \"varn\".")
    endif()
endfunction()
