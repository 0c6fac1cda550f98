# One short run of a benchmark (BENCH). Google Benchmark reports an error of a benchmark
# as "ERROR OCCURRED" and still exits with 0, so the output decides as well.
# Benchmarks that size their work may make it small for this run.
set(ENV{SONARK_BENCH_SMOKE} 1)
execute_process(COMMAND ${BENCH} --benchmark_min_time=0.001 --benchmark_repetitions=1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "benchmark exited with ${rc}")
endif()
if("${out}${err}" MATCHES "ERROR OCCURRED")
  message(FATAL_ERROR "a benchmark reported an error")
endif()
