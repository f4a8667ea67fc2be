#include "app/run.hpp"

int main(int argc, char** argv) { orlenta::run(argc, argv); }
