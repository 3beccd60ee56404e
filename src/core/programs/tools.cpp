#include "tools.h"

#include <cstring>

char pagerword[10] = "LESS ";
char editorword[10] = "VZ ";

void reset_tools() {
    std::strcpy(pagerword, "LESS ");
    std::strcpy(editorword, "VZ ");
}
