# config/app.json is the one source of the values that the back end and the page share.
# Values marked as build settings can be overridden with -DORLU_<KEY>_OVERRIDE=...
set(ORLU_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/config/app.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORLU_CONFIG_FILE})
file(READ ${ORLU_CONFIG_FILE} ORLU_CONFIG_JSON)

set(ORLU_BUILD_SETTINGS service_base_url product_channel_link updater_endpoint updater_pubkey)
foreach(key product_name version identifier data_folder description ${ORLU_BUILD_SETTINGS})
  string(TOUPPER ${key} upper)
  string(JSON value GET ${ORLU_CONFIG_JSON} ${key})
  # A build setting given with -DORLU_<KEY>_OVERRIDE=... wins; otherwise app.json's value is taken
  # afresh at every configure, so an edit of app.json reaches existing build folders.
  set(ORLU_${upper} "${value}")
  if(key IN_LIST ORLU_BUILD_SETTINGS)
    set(ORLU_${upper}_OVERRIDE "" CACHE STRING "build setting ${key} (empty: config/app.json)")
    if(NOT ORLU_${upper}_OVERRIDE STREQUAL "")
      set(ORLU_${upper} "${ORLU_${upper}_OVERRIDE}")
    endif()
  endif()
endforeach()

string(LENGTH "${ORLU_PRODUCT_CHANNEL_LINK}" link_length)
if(NOT link_length EQUAL 21)
  message(FATAL_ERROR "product_channel_link must be 21 bytes long, got ${link_length}")
endif()

set(ORLU_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/app_config.h.in
               ${ORLU_GENERATED_DIR}/orlu/app_config.h @ONLY)
