# cmake -DNM=<nm> -DFILES=<library>|<library>... -P NoMemoryStoreInProduct.cmake
# Fails when any of the libraries defines a symbol of the in-memory key store: the test double
# has a target of its own and stays out of what the program links.
string(REPLACE "|" ";" files "${FILES}")
execute_process(COMMAND "${NM}" -C --defined-only ${files} RESULT_VARIABLE status
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed (${status}): ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*MemoryKeyStore[^\n]*" found "${symbols}")
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "the product's libraries define the in-memory key store:\n${found}")
endif()
