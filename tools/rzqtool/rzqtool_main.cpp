// rzqtool [switch]: only the first argument is looked at.
#include "tools/rzqtool/question_tool.h"

int main(int argc, char** argv) {
    reset_question_tool();
    return run_rzqtool(argc > 1 ? argv[1] : "");
}
