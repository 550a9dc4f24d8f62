// The tree view of a panel: the drive's directories as a tree, in the default style grown branch
// by branch, in the old style ([Configuration] OldStyleTree) whole from the tree file.
#pragma once

#include <string>

#include "foundation/panelstate.h"

void ReadPanelTree(const char* path, PanelSide side, bool keepPosition);
void ShowPathInTreeView(const char* path, PanelSide side);
void ExpandTreeEntry(PanelSide side);
void ExpandTreePath(PanelSide side, const std::string& relativePath, bool refresh);
bool CollapseTreeEntry(PanelSide side);
// The row of the entry the cursor entry lies in: the nearest row above it of a lower level; -1
// when there is none.
int TreeParentIndex(PanelSide side);
// 1 on the box of a collapsed row with subdirectories, 2 on the box of an expanded row, else 0;
// x 32767 stands for any position (the keyboard).
int TreeExpanderHit(int index, int x);
// The tree check value of a list: its listing check value plus 12345 (0 becomes 1).
std::int32_t TreeCheckValueOf(const tfilecollection& list);
