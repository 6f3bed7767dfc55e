/*
 * Holds the style numbers and the id strings that the text-editor code shares. The ids must match
 * wherever a command is registered, as that is how an action finds its command.
 */
#pragma once

namespace TextEditor {

// The text styles of the colour scheme; their numbers are what editors ask for.
enum TextStyle {
    C_TEXT = 0,
    C_LINK = 1,
    C_SELECTION = 2,
    C_LINE_NUMBER = 3,
    C_SEARCH_RESULT = 4,
    C_SEARCH_SCOPE = 5,
    C_PARENTHESES = 6,
    C_CURRENT_LINE = 7,
    C_CURRENT_LINE_NUMBER = 8,
    C_OCCURRENCES = 9,
    C_OCCURRENCES_UNUSED = 10,
    C_OCCURRENCES_RENAME = 11,
    C_NUMBER = 12,
    C_STRING = 13,
    C_TYPE = 14,
    C_LOCAL = 15,
    C_FIELD = 16,
    C_ENUMERATION = 17,
    C_VIRTUAL_METHOD = 18,
    C_FUNCTION = 19,
    C_KEYWORD = 20,
    C_OPERATOR = 21,
    C_PREPROCESSOR = 22,
    C_LABEL = 23,
    C_COMMENT = 24,
    C_DOXYGEN_COMMENT = 25,
    C_DOXYGEN_TAG = 26,
    C_VISUAL_WHITESPACE = 27,
    // Takes the next value, 28, which equals the number of styles because they run from 0 without
    // gaps.
    C_LAST_STYLE_SENTINEL
};

namespace Constants {
const char C_TEXTEDITOR[] = "Text Editor";
// Used both for the placeholder command and for the actions that editors register.
const char UN_COMMENT_SELECTION[] = "TextEditor.UnCommentSelection";
const char JUMP_TO_FILE_UNDER_CURSOR[] = "TextEditor.JumpToFileUnderCursor";
const char PLAIN_TEXT_EDITOR_ID[] = "Core.PlainTextEditor";
} // namespace Constants

} // namespace TextEditor
