// Macro block interpreter: assignments with one operator, a conditional relative
// jump and an end statement over block values, inputs, outputs and v0-v49.

#include "engine/fbdinternal.h"

#include <cstdlib>

extern "C" {
// One table shared by every macro block. No run clears it, so a value stored by one macro is still
// there for the next macro and for later runs.
float vFBDMacroVariables[FbdMacroVariableCount];
}

namespace FbdEngine {

namespace {

// Interprets one macro straight from its text, with no parsed form kept: a position is a byte
// offset, and statement() executes what stands there and hands back the offset to continue from.
// Jumps rescan the text for '[', so '[' alone marks a statement and a closing ']' is not required.
class MacroRun
{
public:
    MacroRun(FBlock_t *b, const uint8_t *text, int size, bool traced)
        : m_block(b), m_text(text), m_size(size), m_traced(traced)
    {
    }

    // Runs until an end statement, an error or the lack of a next statement. macroLastError ends
    // as 0 for a normal or blank run, 1 for a syntax error and 2 when the statement limit is hit.
    void run()
    {
        vPLCMain.macroLastError = 0;
        int pos = 0;
        skipBlanks(pos);
        if (pos >= m_size)
            return;
        if (m_text[pos] != '[') {
            vPLCMain.macroLastError = 1;
            return;
        }
        // Backward jumps can loop forever, so executed statements are counted, repeats included.
        // With a cap of 3, three statements run and the fourth stops the run with error 2; the
        // values already stored stay.
        uint32_t statements = 0;
        const uint32_t cap = vPLCMain.macroStatementCap;
        while (pos < m_size) {
            if (++statements > cap) {
                trace("MACRO: statement limit %u reached, blok_no: %d\n", cap, int(m_block->blockNo));
                vPLCMain.macroLastError = 2;
                return;
            }
            const int start = pos;
            int next = -1;
            if (!statement(start, next))
                return;
            if (next < 0)
                return;
            pos = next;
        }
    }

private:
    // Reads '\0' past the end, which lets the parser look ahead without its own bounds checks.
    char at(int p) const { return p < m_size ? char(m_text[p]) : '\0'; }

    void skipBlanks(int &p) const
    {
        while (p < m_size && (m_text[p] == ' ' || m_text[p] == '\r' || m_text[p] == '\n'))
            ++p;
    }
    void skipSpaces(int &p) const
    {
        while (p < m_size && m_text[p] == ' ')
            ++p;
    }
    // Start of the statement after the one at `p` (-1 when none).
    int nextStatement(int p) const
    {
        for (++p; p < m_size; ++p)
            if (m_text[p] == '[')
                return p;
        return -1;
    }
    int previousStatement(int p) const
    {
        for (--p; p >= 0; --p)
            if (m_text[p] == '[')
                return p;
        return -1;
    }

    // Returns -1 when there are no digits, which valueOf() and store() treat as out of range.
    // Digits beyond the limit are consumed but not added, so n cannot overflow: 1234567 gives
    // 123456.
    int index(int &p) const
    {
        int n = 0;
        bool any = false;
        while (p < m_size && m_text[p] >= '0' && m_text[p] <= '9') {
            if (n < 100000)
                n = n * 10 + (m_text[p] - '0');
            ++p;
            any = true;
        }
        return any ? n : -1;
    }

    // Operand kinds: '$' block value, 'i' input, 'o' output, 'v' variable, '#' literal.
    struct Operand
    {
        char kind = '#';
        int n = -1;
        float value = 0;
    };

    // Reads the operand's value at once, while parsing. Text that is neither a reference nor a
    // number gives a literal 0 instead of an error.
    bool operand(int &p, Operand &o) const
    {
        skipSpaces(p);
        const char c = at(p);
        if (c == '$' || c == 'i' || c == 'o' || c == 'v') {
            ++p;
            o.kind = c;
            o.n = index(p);
            o.value = valueOf(o);
            return true;
        }
        // At most nine characters including the sign, which leaves room for the terminator strtof
        // needs.
        char literal[10] = {};
        int len = 0;
        if (c == '+' || c == '-')
            literal[len++] = c, ++p;
        while (len < 9 && ((at(p) >= '0' && at(p) <= '9') || at(p) == '.'))
            literal[len++] = at(p), ++p;
        o.kind = '#';
        o.value = std::strtof(literal, nullptr);
        return true;
    }

    // Inputs and outputs count from 0 in the text but from 1 in the slots, so i0 is input slot 1.
    // An index outside its range reads 0.
    float valueOf(const Operand &o) const
    {
        switch (o.kind) {
        case '$':
            return o.n >= 0 && o.n <= FbdLastValue ? readFloat(uint16_t(o.n)) : 0.0f;
        case 'i':
            return o.n >= 0 && o.n <= 3 ? readFloat(inSlot(m_block, o.n + 1)) : 0.0f;
        case 'o':
            return o.n >= 0 && o.n <= 1 ? readFloat(outSlot(m_block, o.n + 1)) : 0.0f;
        case 'v':
            return o.n >= 0 && o.n < FbdMacroVariableCount ? vFBDMacroVariables[o.n] : 0.0f;
        default:
            return o.value;
        }
    }

    // An out-of-range index drops the value silently, and so does an 'i' destination, which
    // statement() accepts but has no case here.
    void store(const Operand &d, float v) const
    {
        switch (d.kind) {
        case '$':
            if (d.n >= 0 && d.n <= FbdLastValue)
                fbd_update_blockvalue(uint16_t(d.n), v);
            break;
        case 'o':
            if (d.n >= 0 && d.n <= 1)
                writeByRange(outSlot(m_block, d.n + 1), v);
            break;
        case 'v':
            if (d.n >= 0 && d.n < FbdMacroVariableCount)
                vFBDMacroVariables[d.n] = v;
            break;
        default:
            break;
        }
    }

    void traceLabel(int start) const
    {
        char label[64];
        int len = 0;
        for (int p = start; p < m_size && len < 63; ++p) {
            label[len++] = char(m_text[p]);
            if (m_text[p] == ']')
                break;
        }
        label[len] = '\0';
        trace("%s  ... ", label);
    }

    // Runs the statement at `start`; `next` becomes the following statement.
    // Returns false when the run ends with an error.
    bool statement(int start, int &next)
    {
        if (at(start) != '[') {
            vPLCMain.macroLastError = 1;
            return false;
        }
        if (m_traced)
            traceLabel(start);
        int p = start + 1;
        const char c = at(p);
        // Only the first letter is tested, so a statement starting with E ends the run whatever
        // follows.
        if (c == 'E') {
            if (m_traced)
                trace(" \n");
            next = -1;
            return true;
        }
        if (c == 'I' && at(p + 1) == 'F') {
            p += 2;
            skipSpaces(p);
            if (at(p) == ',')
                ++p;
            Operand condition, target;
            operand(p, condition);
            skipSpaces(p);
            if (at(p) == ',')
                ++p;
            operand(p, target);
            if (m_traced)
                trace("IF(%3.2f) go to %3.2f \n", double(condition.value), double(target.value));
            next = nextStatement(start);
            // The jump is taken when the condition is zero; otherwise the run goes on with the
            // next statement. Offsets count from the IF itself: in the third statement, 2 leads to
            // the fifth and -1 to the second, while 0 and 1 just continue. A forward jump past the
            // last statement ends the run.
            if (condition.value == 0.0f) {
                const int64_t k = truncToI64(target.value);
                if (k > 1) {
                    next = start;
                    for (int64_t s = 0; s < k && next >= 0; ++s)
                        next = nextStatement(next);
                } else if (k < 0) {
                    next = start;
                    for (int64_t s = k; s < 0 && next >= 0; ++s)
                        next = previousStatement(next);
                    // A jump back beyond the start lands on the first statement: -5 from the third
                    // one restarts the macro.
                    if (next < 0)
                        next = firstStatement();
                }
            }
            return true;
        }
        if (c == '$' || c == 'i' || c == 'o' || c == 'v') {
            Operand dest;
            dest.kind = c;
            ++p;
            dest.n = index(p);
            skipSpaces(p);
            if (at(p) != '=') {
                vPLCMain.macroLastError = 1;
                return false;
            }
            ++p;
            // Two operands and an operator are required, so a plain copy is written as [v0=v1+0].
            // Both are read before the store, which makes [v0=v0+1] work as a counter.
            Operand a, b;
            operand(p, a);
            skipSpaces(p);
            const char op = at(p);
            ++p;
            operand(p, b);
            float r;
            // The operators %, &, | and ^ work on these integer parts, so 7.9 % 3.2 is 7 % 3 = 1,
            // while / stays in floats and 7 / 2 is 3.5.
            const int64_t ia = truncToI64(a.value);
            const int64_t ib = truncToI64(b.value);
            switch (op) {
            case '+': r = a.value + b.value; break;
            case '-': r = a.value - b.value; break;
            case '*': r = a.value * b.value; break;
            case '/': r = a.value / b.value; break;
            case '%': r = (ib == 0 || ib == -1) ? 0.0f : float(ia % ib); break; // x % -1 is 0 and may trap
            case '&': r = float(ia & ib); break;
            case '|': r = float(ia | ib); break;
            case '^': r = float(ia ^ ib); break;
            // Comparisons store 1 or 0, so an IF on the result jumps when the comparison was
            // false.
            case '<': r = a.value < b.value; break;
            case '>': r = a.value > b.value; break;
            case 'b': r = a.value >= b.value; break;
            case 'k': r = a.value <= b.value; break;
            case 'e': r = a.value == b.value; break;
            case 'n': r = a.value != b.value; break;
            default:
                vPLCMain.macroLastError = 1;
                return false;
            }
            if (m_traced)
                trace("( %3.2f = %3.2f %c %3.2f  ) \n", double(r), double(a.value), op, double(b.value));
            store(dest, r);
            next = nextStatement(start);
            return true;
        }
        next = nextStatement(start); // unknown statement: skipped
        return true;
    }

    int firstStatement() const
    {
        int p = 0;
        skipBlanks(p);
        return p;
    }

    FBlock_t *m_block;
    // Not owned and not null-terminated; m_size is the only bound.
    const uint8_t *m_text;
    int m_size;
    bool m_traced;
};

} // namespace

// Input slot 5 gates the run through enableEdge(); slots 1 to 4 are what the text reads as i0 to
// i3.
void execMacro(FBlock_t *b)
{
    // MACRO_BLOK: +20 start in macro memory, +24 length.
    if (!enableEdge(b, inSlot(b, 5)))
        return;
    const uint32_t address = readU32(b, kMacroAddress);
    uint32_t size = readU16(b, kMacroSize);
    if (address >= uint32_t(FbdMacroMemorySize))
        return;
    // The address check above keeps this subtraction from wrapping. The length is cut at the end
    // of macro memory: starting 10 bytes before it, a length of 50 becomes 10.
    if (size > FbdMacroMemorySize - address)
        size = FbdMacroMemorySize - address;
    const bool traced = vPLCMain.macroTraceBlock == b->blockNo;
    MacroRun(b, vFBDMacroMemory + address, int(size), traced).run();
    // A trace request covers one run. It stays pending while the block is not enabled, since the
    // early returns skip this.
    if (traced)
        vPLCMain.macroTraceBlock = FBlockUnconnected;
}

} // namespace FbdEngine
