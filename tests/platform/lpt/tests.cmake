# The cable tests start a second process that holds the other end of a cable.
add_executable(kvtest_cablepeer ${CMAKE_CURRENT_LIST_DIR}/cable_peer.cpp)
target_include_directories(kvtest_cablepeer PRIVATE ${KV_ROOT})
target_link_libraries(kvtest_cablepeer PRIVATE kvwin)
set_target_properties(kvtest_cablepeer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
if(TARGET platform_lpt_test_cable)
  add_dependencies(platform_lpt_test_cable kvtest_cablepeer)
  target_compile_definitions(platform_lpt_test_cable PRIVATE KV_CABLE_PEER="$<TARGET_FILE:kvtest_cablepeer>")
endif()
