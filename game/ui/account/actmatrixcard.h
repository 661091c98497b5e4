// The matrix-card dialog of the login frame. An account protected by a
// printed card of 9 x 9 codes (columns A to I, rows 1 to 9) answers a
// challenge of three cells named by the server: the dialog shows the grid
// with the challenged cells marked 1, 2 and 3, a hidden edit for the answer
// and a keypad whose digit keys move to a new random place at every layout
// (the clear key never moves). Submit notifies the parent 7 with the answer
// (a char16_t* in the notification's param, valid during the call) and
// empties the edit; Cancel notifies 6.
//
// The cells come from the server: a cell number past the card (81 or more)
// is refused with a log line, marks nothing, leaves the answer closed and
// is reported to the parent as ACT_MATRIX_NOTIFY_REFUSED on the dialog's
// frame timer, so the step fails as a refused answer.
// Interactive thread only.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 ACT_MATRIX_CARD_CELLS = 81;   // 9 x 9
constexpr u32 ACT_MATRIX_CHALLENGE_CELLS = 3;
constexpr u32 MATRIX_ROW_COUNT = 10;        // the grid with its header row
constexpr u32 MATRIX_COLUMN_COUNT = 10;     // and its header column
// The answer request carries at most this many characters, so the edit and
// the keypad take no more.
constexpr u32 ACT_MATRIX_ANSWER_CHARS = 9;

// Dialog children.
constexpr u32 ACT_MATRIX_CHILD_EXPLANATION = 0;
constexpr u32 ACT_MATRIX_CHILD_CANCEL = 1;
constexpr u32 ACT_MATRIX_CHILD_SUBMIT = 2;
constexpr u32 ACT_MATRIX_CHILD_EDIT = 3;
constexpr u32 ACT_MATRIX_CHILD_INSTRUCTION = 4;
constexpr u32 ACT_MATRIX_CHILD_GRID = 5;
constexpr u32 ACT_MATRIX_CHILD_KEYPAD = 6;

// Notifications to the parent.
constexpr u32 ACT_MATRIX_NOTIFY_CANCEL = 6;
constexpr u32 ACT_MATRIX_NOTIFY_SUBMIT = 7;   // param: const char16_t* answer
constexpr u32 ACT_MATRIX_NOTIFY_REFUSED = 8;  // the challenge named a cell past the card

// Keypad children: digit keys 0 to 9 and the clear key.
constexpr u32 ACT_MATRIX_KEY_CLEAR = 10;
// Keypad notifications to the dialog.
constexpr u32 ACT_MATRIX_KEYPAD_NOTIFY_DIGIT = 6;  // value: the digit
constexpr u32 ACT_MATRIX_KEYPAD_NOTIFY_CLEAR = 7;  // value: 10

// Cell item types and control messages.
constexpr u32 ACT_MATRIX_CELL_PLAIN = 0;
constexpr u32 ACT_MATRIX_CELL_HEADER = 1;
constexpr u32 ACT_MATRIX_CELL_CHALLENGED = 2;
constexpr u32 ACT_MATRIX_CELL_MSG_HEADER = 70;      // msg: the character
constexpr u32 ACT_MATRIX_CELL_MSG_CHALLENGED = 71;  // msg: the character
constexpr u32 ACT_MATRIX_CELL_MSG_GET_TYPE = 72;    // param: u32*
constexpr u32 ACT_MATRIX_CELL_COLOR_HEADER = 0x7F0000FF;
constexpr u32 ACT_MATRIX_CELL_COLOR_CHALLENGED = 0x7F00FF00;

// The create parameter is a pointer to the three challenged cell numbers.
u32 ActMatrixCardProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The grid alone (child 0 is its frame list of 100 cell items); the same
// create parameter.
u32 ActMatrixGridProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ActMatrixKeypadProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The grid item of card cell c (0..80): (c / 9) * 10 + c % 9 + 11. False for
// a cell past the card.
bool ActMatrixCardItemOf(u32 cell, u32* item);
// True when every challenged cell is on the card.
bool ActMatrixCardChallengeIsValid(const u32 cells[ACT_MATRIX_CHALLENGE_CELLS]);
