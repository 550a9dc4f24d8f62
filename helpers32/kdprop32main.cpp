// The Properties helper's entry point.
#include "helpers32/kdprop32.h"

int main(int argc, char** argv)
{
    return PropertiesHelperMain(argc, argv);
}
