// Writes a synthetic case's data files into a folder:
//
//   lunvo_bench_generate DIR PREDICTORS FIRST_YEAR YEARS PREDICTANDS FIRST_YEAR YEARS [SEED]
//
// x.crn (predictor chronologies), y.crn (predictand series as indices) and y.yr12.txt (the
// predictands as monthly climate datasets).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "datasets.h"

int main(int argc, char** argv) {
  if (argc != 8 && argc != 9) {
    std::fprintf(stderr,
                 "usage: %s DIR PREDICTORS FIRST_YEAR YEARS PREDICTANDS FIRST_YEAR YEARS [SEED]\n", argv[0]);
    return 2;
  }
  try {
    lunvo::bench::DataShape s;
    s.predictors = std::stoi(argv[2]);
    s.predictor_first_year = std::stoi(argv[3]);
    s.predictor_years = std::stoi(argv[4]);
    s.predictands = std::stoi(argv[5]);
    s.predictand_first_year = std::stoi(argv[6]);
    s.predictand_years = std::stoi(argv[7]);
    if (argc == 9) s.seed = std::stoull(argv[8]);
    std::filesystem::create_directories(argv[1]);
    lunvo::bench::write_data_sets(s, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
