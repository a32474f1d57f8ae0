#pragma once

class QLineEdit;

// The edit takes a text of any length: a paste is read whole or refused
// whole, never cut to the edit's length first (a QLineEdit's own default,
// 32767, would cut a pasted 32762 blanks and "123,45" to "123,4"); what
// reads the text is its check. Every editor of typed values that reads a
// paste (cells of lists, amount fields) goes through here.
void TestoDiOgniLunghezza(QLineEdit* edit);
