/*
 * The table is a function-local static, so a bind during static initialisation finds it
 * constructed.
 */
#include "platform/host/windowsside.h"

namespace kvhost {

namespace {

WindowsSide& Table()
{
    static WindowsSide side;
    return side;
}

}  // namespace

void BindWindowsSide(const WindowsSide& side)
{
    Table() = side;
}

const WindowsSide& TheWindowsSide()
{
    return Table();
}

}  // namespace kvhost
