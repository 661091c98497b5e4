// Inside the gadget client: the dispatch of its received rows, for the fuzz
// target.
#pragma once

// The dispatch of every received gadget row; answers 1.
int IGadgetMsgDispatch(const void* msg, void* param);
