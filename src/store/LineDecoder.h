#pragma once

#include <QByteArray>
#include <QVector>

// The reader's decoder for well-formed scrambled lines (even length, hex digits only):
// unscrambles, decodes Windows-31J and finds the columns in one go, 64 bytes at a time, so mixed
// ASCII, half-width kana and double-byte text costs no mispredicted branch per character.
// Gives exactly what LineCodec::decode and a split at TAB give. Holds scratch space reused from
// line to line; one decoder serves a whole file.
class LineDecoder {
public:
    // Reads the scrambled line at the head of data (at most `available` bytes): it ends at the
    // first CR or at the end of the data. Returns its length. When the line is well formed its
    // bytes are kept for writeText(); byteCount() bounds the characters it will write.
    qsizetype readLine(const char* data, qsizetype available);
    bool wellFormed() const { return m_wellFormed; }
    qsizetype byteCount() const { return m_count; }
    // Room a writer needs past the end of the text it asks for.
    static constexpr qsizetype kSlack = 8;

    // Writes the text of the well-formed line read last to out (room for byteCount() + kSlack units) and
    // appends where each column starts (relative to out; the first is 0). Returns the units written.
    qsizetype writeText(char16_t* out, QVector<int>& columnStarts);

    // The same for one whole line of `size` bytes, out having room for (size - 2) / 2 + kSlack units.
    // Returns the units written, or -1 for a line that needs the general reading rule (then
    // nothing is appended).
    qsizetype decode(const char* data, qsizetype size, char16_t* out, QVector<int>& columnStarts);

private:
    QByteArray m_bytes;
    qsizetype m_count = 0;
    bool m_wellFormed = false;
};
