// Inside the cut-scene client: the dispatch of its received rows, for the
// fuzz target.
#pragma once

// The dispatch of every received cut-scene row; answers 1.
int ICineMsgDispatch(const void* msg, void* param);
