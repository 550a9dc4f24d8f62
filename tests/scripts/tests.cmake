# check-engine-links sees a box behind each way a call can go that the machine code does not name:
# a main-form port entry, a registration made at the start, a virtual call. Each planted box is
# built into an object of its own, and the check, run on it with the foundation and the platform,
# must name the planted engine.
if(TARGET kvfoundation AND TARGET kvcodecs)
  foreach(way port registration virtual)
    add_library(planted_${way} OBJECT ${CMAKE_CURRENT_LIST_DIR}/planted_${way}.cpp)
    target_include_directories(planted_${way} PRIVATE ${KV_ROOT})
    target_link_libraries(planted_${way} PRIVATE kvfoundation)
    add_test(NAME engine_links_planted_${way}
      COMMAND ${KV_ROOT}/scripts/check-engine-links ${CMAKE_OBJDUMP} $<TARGET_FILE:kvcodecs>
              $<TARGET_OBJECTS:planted_${way}> $<TARGET_FILE:kvfoundation> $<TARGET_OBJECTS:kvwin>)
  endforeach()
  set_tests_properties(engine_links_planted_port PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedPortEngine\\(EngineRun&\\)")
  set_tests_properties(engine_links_planted_registration PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedRowEngine\\(EngineRun&, TKORVANE&\\)")
  set_tests_properties(engine_links_planted_virtual PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedVirtualEngine\\(EngineRun&, EntryReport&\\)")
endif()

# scripts/install-deps: `run` installs what building and running need, `test` also the tests'
# packages and peers (against stand-ins for the package tools: nothing is installed).
add_test(NAME install_deps_modes
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_deps_modes.sh ${KV_ROOT}/scripts/install-deps)
