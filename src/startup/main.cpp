#include "startup/exit.h"

int main() { return 0; }
