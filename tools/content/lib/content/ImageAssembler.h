/*
 * Gathers functions as lists of 32-bit words and turns them into one little-endian image. Jumps
 * and calls first leave a zero word and a note of its place, because their targets are unknown
 * until every record has its offset. build() hands out the offsets, writes the table, then fills
 * in those words while writing the records. offsetOf() answers from the offsets of the latest
 * build, so it needs a build first.
 */
#pragma once

// An assembler for the script machine's sequence images: functions are
// written as instruction lists with named jump labels and calls by function
// id, and laid out as an image (header, id-sorted function table, records
// with their code). The machine's tests and the content compiler share it.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace content {

// The values go into the image as opcodes, so renumbering one changes what the machine runs. 19
// and 20 have no name here.
enum class Op : std::uint16_t {
    Yield = 1,
    PushShort = 2,
    PushInt = 3,
    PushFloat = 4,
    LoadLocal = 5,
    LoadGlobal = 6,
    LoadBlock = 7,
    AddrLocal = 8,
    AddrGlobal = 9,
    AddrBlock = 10,
    AddI = 11,
    AddF = 12,
    SubI = 13,
    SubF = 14,
    MulI = 15,
    MulF = 16,
    DivI = 17,
    DivF = 18,
    And = 21,
    BitAnd = 22,
    Or = 23,
    BitOr = 24,
    Xor = 25,
    BitXor = 26,
    NegI = 27,
    NegF = 28,
    Not = 29,
    BitNot = 30,
    AbsI = 31,
    AbsF = 32,
    CmpI = 33,
    CmpF = 34,
    IToF = 35,
    FToI = 36,
    Eq = 37,
    Ne = 38,
    Le = 39,
    Ge = 40,
    Lt = 41,
    Gt = 42,
    Store = 43,
    Load = 44,
    Drop = 45,
    JumpIf = 46,
    JumpIfNot = 47,
    JumpIfZeroKeep = 48,
    JumpIfNonZeroKeep = 49,
    Jump = 50,
    Call = 51,
    Return = 52,
    Native = 53,
    End = 54,
};

class ImageAssembler {
public:
    // One function's code under construction. Each method appends words and returns the function
    // itself, so that instructions can be chained.
    class Function {
    public:
        // One instruction word: opcode in the low half, operand in the high half.
        Function& op(Op opcode, std::int32_t operand = 0)
        {
            // The operand keeps its low 16 bits: PushShort with 5 gives 0x00050002, and -1 is
            // stored as 0xFFFF.
            return raw(
                static_cast<std::uint16_t>(opcode) | (static_cast<std::uint32_t>(operand & 0xFFFF) << 16));
        }
        Function& raw(std::uint32_t word)
        {
            m_code.push_back(word);
            return *this;
        }
        Function& pushInt(std::int32_t value)
        {
            return op(Op::PushInt).raw(static_cast<std::uint32_t>(value));
        }
        Function& pushFloat(float value)
        {
            return op(Op::PushFloat).raw(std::bit_cast<std::uint32_t>(value));
        }
        // A jump or conditional jump to a label of this function.
        Function& jump(Op opcode, const std::string& label)
        {
            op(opcode);
            // Taken after the opcode is appended, the size is the place of the zero word that
            // follows. The label may be defined later, as names are looked up in build().
            m_labelRefs.push_back({ m_code.size(), label });
            return raw(0);
        }
        Function& label(const std::string& name)
        {
            // Marks the next word to be appended. Defining a name again moves the label, for
            // earlier jumps too.
            m_labels[name] = m_code.size();
            return *this;
        }
        Function& call(std::uint32_t functionId)
        {
            op(Op::Call);
            // The function called may be added later, as long as it is there when build() runs.
            m_callRefs.push_back({ m_code.size(), functionId });
            return raw(0);
        }
        Function& native(std::int32_t argumentCount, std::uint32_t module, std::uint32_t function)
        {
            // Takes three words: the argument count sits in the operand half, then module and
            // function follow in full.
            return op(Op::Native, argumentCount).raw(module).raw(function);
        }

    private:
        friend class ImageAssembler;
        std::uint32_t m_id = 0, m_localsSize = 0, m_localsAlign = 0;
        std::uint16_t m_args = 0, m_results = 0;
        std::vector<std::uint32_t> m_code;
        // Positions in the maps and lists below count words in m_code, not bytes.
        std::map<std::string, std::size_t> m_labels;
        std::vector<std::pair<std::size_t, std::string>> m_labelRefs;
        std::vector<std::pair<std::size_t, std::uint32_t>> m_callRefs;
    };

    explicit ImageAssembler(std::uint32_t globalSize = 0)
        : m_globalSize(globalSize)
    {
    }

    // Ids must be unique among functions, since build() finds offsets by id. The reference
    // returned stays valid while more functions are added.
    Function& function(std::uint32_t id, std::uint32_t localsSize = 0, std::uint32_t localsAlign = 0,
        std::uint16_t args = 0, std::uint16_t results = 0)
    {
        Function& f = m_functions.emplace_back();
        f.m_id = id;
        f.m_localsSize = localsSize;
        f.m_localsAlign = localsAlign;
        f.m_args = args;
        f.m_results = results;
        return f;
    }

    // A table entry with a chosen offset (for images whose table points anywhere).
    void rawEntry(std::uint32_t id, std::uint32_t offset) { m_rawEntries.push_back({ id, offset }); }

    // Image offset of a function's record in the last build.
    std::uint32_t offsetOf(std::uint32_t id) const { return m_offsets.at(id); }

    std::vector<std::uint8_t> build()
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> table;
        // The records start behind the 12-byte header and 8 bytes per table entry, raw entries
        // included. With two functions the first record is at 28; if it has three code words, the
        // second is at 28 + 16 + 12 = 56.
        std::uint32_t next = 12 + 8 * static_cast<std::uint32_t>(m_functions.size() + m_rawEntries.size());
        m_offsets.clear();
        for (const Function& f : m_functions) {
            m_offsets[f.m_id] = next;
            table.push_back({ f.m_id, next });
            next += 16 + 4 * static_cast<std::uint32_t>(f.m_code.size());
        }
        table.insert(table.end(), m_rawEntries.begin(), m_rawEntries.end());
        // Pairs compare by id first, which gives the table its order. The records themselves stay
        // in the order the functions were added.
        std::sort(table.begin(), table.end());

        std::vector<std::uint8_t> out;
        put32(out, 0x51534551); // bytes 0..3 are not read by the machine
        put32(out, m_globalSize);
        put32(out, static_cast<std::uint32_t>(table.size()));
        for (const auto& [id, offset] : table) {
            put32(out, id);
            put32(out, offset);
        }
        for (Function& f : m_functions) {
            // Patching a copy leaves the zero words in place, so a later build with other offsets
            // starts afresh.
            std::vector<std::uint32_t> code = f.m_code;
            // The 16 bytes skipped are id, locals size, locals alignment and the two 16-bit
            // counts. For a record at 28 the code starts at 44, and a label at word 2 resolves to
            // 52.
            const std::uint32_t codeStart = m_offsets[f.m_id] + 16;
            for (const auto& [at, name] : f.m_labelRefs) {
                const auto found = f.m_labels.find(name);
                if (found == f.m_labels.end()) {
                    throw std::runtime_error("unknown label " + name);
                }
                code[at] = codeStart + 4 * static_cast<std::uint32_t>(found->second);
            }
            for (const auto& [at, id] : f.m_callRefs) {
                // A call points at the record, not at its code. An id that no function has throws
                // std::out_of_range, even if a raw entry carries it.
                code[at] = m_offsets.at(id);
            }
            put32(out, f.m_id);
            put32(out, f.m_localsSize);
            put32(out, f.m_localsAlign);
            out.push_back(static_cast<std::uint8_t>(f.m_args));
            out.push_back(static_cast<std::uint8_t>(f.m_args >> 8));
            out.push_back(static_cast<std::uint8_t>(f.m_results));
            out.push_back(static_cast<std::uint8_t>(f.m_results >> 8));
            for (std::uint32_t word : code) {
                put32(out, word);
            }
        }
        return out;
    }

private:
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }

    std::uint32_t m_globalSize;
    std::deque<Function> m_functions; // stable references while functions are added
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_rawEntries;
    std::map<std::uint32_t, std::uint32_t> m_offsets;
};

} // namespace content
