# check-engine-links sees a box behind each way a call can go that the machine code does not name:
# a main-form port entry, a registration made at the start, a virtual call (also where the
# compiler guesses its target), a message posted to a window, a std::function event. Each planted
# box is built into an object of its own, and the check, run on it with the foundation and the
# platform, must name the planted engine.
if(TARGET kvfoundation AND TARGET kvcodecs)
  set(KV_PLANTED_guessed ${CMAKE_CURRENT_LIST_DIR}/planted_guessed.cpp
                         ${CMAKE_CURRENT_LIST_DIR}/planted_guessed_box.cpp)
  foreach(way port registration virtual guessed message event)
    if(NOT DEFINED KV_PLANTED_${way})
      set(KV_PLANTED_${way} ${CMAKE_CURRENT_LIST_DIR}/planted_${way}.cpp)
    endif()
    add_library(planted_${way} OBJECT ${KV_PLANTED_${way}})
    target_include_directories(planted_${way} PRIVATE ${KV_ROOT})
    target_link_libraries(planted_${way} PRIVATE kvfoundation)
    add_test(NAME engine_links_planted_${way}
      COMMAND ${KV_ROOT}/scripts/check-engine-links ${CMAKE_OBJDUMP} $<TARGET_FILE:kvcodecs>
              $<TARGET_OBJECTS:planted_${way}> $<TARGET_FILE:kvfoundation> $<TARGET_OBJECTS:kvwin>)
  endforeach()
  # The guessed call is built as the release build builds it, whatever this build's type.
  target_compile_options(planted_guessed PRIVATE -O2 -fdevirtualize-speculatively)
  add_test(NAME engine_links_planted_guessed_held
    COMMAND ${KV_ROOT}/scripts/check-engine-links ${CMAKE_OBJDUMP} $<TARGET_FILE:kvcodecs>
            $<TARGET_OBJECTS:planted_guessed> $<TARGET_FILE:kvfoundation> $<TARGET_OBJECTS:kvwin>)
  set_tests_properties(engine_links_planted_port PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedPortEngine\\(EngineRun&\\)")
  set_tests_properties(engine_links_planted_registration PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedRowEngine\\(EngineRun&, TKORVANE&\\)")
  set_tests_properties(engine_links_planted_virtual PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedVirtualEngine\\(EngineRun&, EntryReport&\\)")
  set_tests_properties(engine_links_planted_guessed PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedGuessedEngine\\(EngineRun&, PlantedSink&\\)")
  set_tests_properties(engine_links_planted_guessed_held PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedHolder::Run\\(EngineRun&\\)")
  set_tests_properties(engine_links_planted_message PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedMessageEngine\\(EngineRun&, unsigned int\\)")
  set_tests_properties(engine_links_planted_event PROPERTIES
    PASS_REGULAR_EXPRESSION "reaches a dialog from PlantedTransfer::Step\\(EngineRun&\\)")
endif()

# scripts/install-deps: `run` installs what building and running need, `test` also the tests'
# packages and peers (against stand-ins for the package tools: nothing is installed).
add_test(NAME install_deps_modes
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_deps_modes.sh ${KV_ROOT}/scripts/install-deps)
