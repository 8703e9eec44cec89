# cmake -P script: builds the page in WEB_DIR into OUT_DIR with the build settings passed in.
if(NOT EXISTS ${WEB_DIR}/node_modules/.package-lock.json)
  message(FATAL_ERROR "the page's npm packages are missing: run scripts/install-deps")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env
          ORLU_SERVICE_BASE_URL=${SERVICE_BASE_URL}
          ORLU_PRODUCT_CHANNEL_LINK=${PRODUCT_CHANNEL_LINK}
          ORLU_UPDATER_ENDPOINT=${UPDATER_ENDPOINT}
          ${NPM} run build -- --outDir ${OUT_DIR} --emptyOutDir --logLevel warn
  WORKING_DIRECTORY ${WEB_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the page build failed (npm run build in ${WEB_DIR})")
endif()
