/*
 * Entry point: passes the command-line arguments to programStart and returns its result as the
 * process exit status.
 */
#include "app/program_start.h"

int main(int argc, char** argv) {
    return pricewren::programStart(argc, argv);
}
