# Run by CTest before it runs the tests (see screenmill_tests): lists the tests of one GoogleTest
# program and registers one CTest test per test suite, named "<program>/<suite>", which runs that
# suite's tests in one process. Starting a sanitized test program costs about a second, far more
# than most single tests take; one process per suite keeps that cost to a few hundred starts.
#
# screenmill_register_suites(<program> <filter> <labels> <timeout> <costs file> <output file>
#                            [<launcher>])
# <filter>: a GoogleTest filter the listing is made with ("" for every test); a suite that it
# keeps only in part runs exactly the tests the listing names. <costs file>: the known cost in
# seconds of long suites, and the number of parts a suite is split in (TestCosts.txt).
# <launcher>: a command each suite's program runs under (window tests: a display of their own).

# Appends to `script` the CTest test <name> running the tests <filter> picks.
macro(_screenmill_suite_test name testFilter)
    string(APPEND script
        "add_test([==[${name}]==] ${launcher}[==[${program}]==] [==[--gtest_filter=${testFilter}]==])\n"
        # A filter that picks no test passes silently: a suite that ran none has failed.
        "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout} COST ${cost}"
        " FAIL_REGULAR_EXPRESSION [==[Running 0 tests from]==]")
    if(NOT labels STREQUAL "")
        string(APPEND script " LABELS [==[${labels}]==]")
    endif()
    string(APPEND script ")\n")
endmacro()

function(screenmill_register_suites program filter labels timeout costsFile output)
    set(launcher "")
    if(ARGC GREATER 6)
        set(launcher "[==[${ARGV6}]==] ")
    endif()
    set(listArgs --gtest_list_tests)
    if(NOT filter STREQUAL "")
        list(APPEND listArgs --gtest_filter=${filter})
    endif()
    execute_process(COMMAND "${program}" ${listArgs}
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
                    TIMEOUT 120)
    get_filename_component(programName "${program}" NAME)
    if(NOT result EQUAL 0)
        string(REPLACE "\n" "\n    " listing "${listing}${errors}")
        message(FATAL_ERROR "Listing the tests of ${programName} failed (${result}):\n    ${listing}")
    endif()

    # The listing has a line per suite ("Suite." or "Suite/0.  # TypeParam = ...") followed by its
    # tests indented by two spaces ("Test" or "Test/0  # GetParam() = ...").
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites)
    set(suite "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " *#.*$" "" line "${line}")
        if(line STREQUAL "")
            continue()
        endif()
        if(line MATCHES "^  ([^ ]+)$")
            # Kept aside: every MATCHES below sets the match variables again, a failed one to empty.
            set(test "${CMAKE_MATCH_1}")
            # Disabled tests run only when asked for by name (a crash test's child process).
            if(test MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_|/DISABLED_")
                continue()
            endif()
            if(suite STREQUAL "")
                message(FATAL_ERROR "${programName} listed a test outside a suite: ${line}")
            endif()
            list(APPEND tests_${suite} "${suite}.${test}")
        elseif(line MATCHES "^([^ ]+)\\.$")
            set(suite "${CMAKE_MATCH_1}")
            list(APPEND suites "${suite}")
            set(tests_${suite})
        endif()
    endforeach()

    file(STRINGS "${costsFile}" costLines REGEX "^[^#]")
    foreach(line IN LISTS costLines)
        if(line MATCHES "^${programName}/([^ .]+)\\.([^ ]+) ([0-9]+)$")
            set(testCost_${CMAKE_MATCH_1}.${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
        elseif(line MATCHES "^${programName}/([^ ]+) ([0-9]+)( ([0-9]+))?$")
            set(cost_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
            if(NOT CMAKE_MATCH_4 STREQUAL "")
                set(parts_${CMAKE_MATCH_1} ${CMAKE_MATCH_4})
            endif()
        endif()
    endforeach()

    set(script "")
    foreach(suite IN LISTS suites)
        list(LENGTH tests_${suite} count)
        if(count EQUAL 0)
            continue()
        endif()
        # Without a record of earlier runs CTest starts the costliest first: a suite's cost is
        # the measured one where the costs file has it, else half a second per test.
        if(DEFINED cost_${suite})
            set(cost ${cost_${suite}})
        else()
            math(EXPR cost "(${count} + 1) / 2")
        endif()
        # A long suite split in parts runs as that many tests side by side, each part a process
        # of its own, so that it does not hold up the end of a run alone. Its tests go to the
        # parts costliest first, each to the part with the least cost so far (then the fewest
        # tests): the costs file's cost of a single test, none for the others.
        set(parts 1)
        if(DEFINED parts_${suite})
            set(parts ${parts_${suite}})
            if(parts GREATER count)
                set(parts ${count})
            endif()
        endif()
        if(parts GREATER 1)
            set(ranked)
            foreach(test IN LISTS tests_${suite})
                set(testCost 0)
                if(DEFINED testCost_${test})
                    set(testCost ${testCost_${test}})
                endif()
                # Padded to sort as numbers.
                string(LENGTH "${testCost}" digits)
                math(EXPR padding "10 - ${digits}")
                string(REPEAT "0" ${padding} zeros)
                list(APPEND ranked "${zeros}${testCost} ${test}")
            endforeach()
            list(SORT ranked ORDER DESCENDING)
            math(EXPR last "${parts} - 1")
            foreach(part RANGE ${last})
                set(load_${part} 0)
                set(size_${part} 0)
                set(partTests_${part})
            endforeach()
            foreach(entry IN LISTS ranked)
                string(REGEX MATCH "^0*([0-9]+) (.*)$" ignored "${entry}")
                set(testCost ${CMAKE_MATCH_1})
                set(test "${CMAKE_MATCH_2}")
                if(testCost STREQUAL "")
                    set(testCost 0)
                endif()
                set(best 0)
                foreach(part RANGE ${last})
                    if(load_${part} LESS load_${best} OR
                       (load_${part} EQUAL load_${best} AND size_${part} LESS size_${best}))
                        set(best ${part})
                    endif()
                endforeach()
                math(EXPR load_${best} "${load_${best}} + ${testCost}")
                math(EXPR size_${best} "${size_${best}} + 1")
                list(APPEND partTests_${best} "${test}")
            endforeach()
            set(suiteCost ${cost})
            foreach(part RANGE ${last})
                set(cost ${load_${part}})
                if(cost EQUAL 0)
                    math(EXPR cost "(${suiteCost} + ${parts} - 1) / ${parts}")
                endif()
                list(JOIN partTests_${part} ":" partFilter)
                math(EXPR number "${part} + 1")
                _screenmill_suite_test("${programName}/${suite}/${number}" "${partFilter}")
            endforeach()
        elseif(filter STREQUAL "")
            _screenmill_suite_test("${programName}/${suite}" "${suite}.*")
        else()
            list(JOIN tests_${suite} ":" suiteFilter)
            _screenmill_suite_test("${programName}/${suite}" "${suiteFilter}")
        endif()
    endforeach()
    file(WRITE "${output}" "${script}")
endfunction()
