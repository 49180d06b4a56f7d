// Counts a cross-built program's instructions per frame from qemu-user's log
// (`-d in_asm,exec,nochain`): in_asm prints each translated block's
// instructions once, exec a line each time a block runs, so the instructions
// run are the sum of the blocks' lengths. With -singlestep every block is one
// instruction and the sum is the line count; without it the log is a fifth
// as long and the sum the same (scripts/bench-frames-arm.sh checks this on a
// short run). The program may be loaded anywhere (a PIE): its addresses are
// given as nm prints them and placed by where `main` turns out to start (the
// first block run in main is its entry). Reads the log from a file or FIFO
// and prints, per call of the frame function:
//   frame INDEX INSTRUCTIONS SOUND_INSTRUCTIONS CALLS...
// INSTRUCTIONS are those from entering the frame function to the instruction
// after its call site; SOUND those inside the sound function since the frame
// before; CALLS, per watched address (a library helper's PLT entry), the
// times it was entered inside the frame.
//
// With TRACE_PROFILE=FIRST:LAST (frame indices) it also prints, on standard
// error, the instructions of those frames by function: the program's by
// name, a shared library's under the PLT entry last called ("plt N", N
// counting the watched addresses from 0). TRACE_BLOCKS=SYMBOL adds that
// function's blocks (as linked) with their instructions run.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* PROGRAM = "trace_count";

struct watched_function {
    uint32_t entry = 0;
    std::unordered_set<uint32_t> returns;  // the instruction after each call site
};

bool parse_hex(const char*& p, uint64_t& value) {
    const char* start = p;
    value = 0;
    for (;; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = value << 4 | uint64_t(digit);
    }
    return p != start;
}

uint32_t address_arg(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 16);
    if (errno != 0 || end == text || *end != '\0' || v > UINT32_MAX) {
        std::fprintf(stderr, "%s: %s: not a 32-bit hex address\n", PROGRAM, text);
        std::exit(2);
    }
    return uint32_t(v);
}

// "ENTRY:RETURN[,RETURN...]"
watched_function function_arg(const char* text) {
    watched_function f;
    std::string s(text);
    const size_t colon = s.find(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "%s: %s: want ENTRY:RETURN[,RETURN...]\n", PROGRAM, text);
        std::exit(2);
    }
    f.entry = address_arg(s.substr(0, colon).c_str());
    size_t from = colon + 1;
    while (from <= s.size()) {
        size_t comma = s.find(',', from);
        if (comma == std::string::npos) comma = s.size();
        f.returns.insert(address_arg(s.substr(from, comma - from).c_str()));
        from = comma + 1;
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s LOG MAIN FRAME_ENTRY:RETURN[,..] SOUND_ENTRY:RETURN[,..] [PLT_ADDRESS...]\n"
                     "  (addresses in hex, as nm and objdump print them)\n",
                     PROGRAM);
        return 2;
    }
    // The log is opened first: qemu waits to open a FIFO until it is, and
    // stops when it is closed, so a failure here cannot leave it waiting.
    FILE* log = std::fopen(argv[1], "rb");
    if (log == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, argv[1], std::strerror(errno));
        return 1;
    }
    const uint32_t main_at = address_arg(argv[2]);
    watched_function frame = function_arg(argv[3]);
    watched_function sound = function_arg(argv[4]);
    std::vector<uint32_t> calls_at;
    for (int k = 5; k < argc; ++k) calls_at.push_back(address_arg(argv[k]));
    const uint32_t frame_entry_linked = frame.entry;
    bool placed = false;
    // Every address moved by the program's load address, once it is known.
    const auto place = [&](uint32_t bias) {
        const auto moved = [bias](const watched_function& f) {
            watched_function m;
            m.entry = f.entry + bias;
            for (uint32_t r : f.returns) m.returns.insert(r + bias);
            return m;
        };
        frame = moved(frame);
        sound = moved(sound);
        for (uint32_t& a : calls_at) a += bias;
        placed = true;
    };

    uint64_t profile_first = 1, profile_last = 0;
    if (const char* range = std::getenv("TRACE_PROFILE"); range != nullptr && *range != '\0') {
        unsigned long long a = 0, b = 0;
        if (std::sscanf(range, "%llu:%llu", &a, &b) != 2) {
            std::fprintf(stderr, "%s: TRACE_PROFILE=%s: want FIRST:LAST\n", PROGRAM, range);
            return 2;
        }
        profile_first = a, profile_last = b;
    }
    std::map<std::string, uint64_t> profile;
    const char* blocks_of = std::getenv("TRACE_BLOCKS");
    if (blocks_of != nullptr && *blocks_of == '\0') blocks_of = nullptr;
    std::map<uint32_t, uint64_t> blocks;
    std::string last_plt = "(library)";
    static char buffer[1 << 20];
    std::setvbuf(log, buffer, _IOFBF, sizeof buffer);

    // Blocks by their translation (the host code's address): a guest address
    // may be translated more than once, and a flushed cache reuses host code.
    std::unordered_map<uint64_t, uint32_t> block_length;
    uint32_t translated_pc = 0, translated_length = 0;
    bool translating = false, translation_pending = false;

    bool in_frame = false, in_sound = false;
    uint64_t frame_count = 0, sound_count = 0, frames = 0;
    std::vector<uint64_t> calls(calls_at.size(), 0);
    uint64_t line_number = 0;

    char line[4096];
    while (std::fgets(line, sizeof line, log) != nullptr) {
        ++line_number;
        if (translating) {
            uint64_t pc;
            const char* p = line;
            if (p[0] == '0' && p[1] == 'x' && (p += 2, parse_hex(p, pc)) && *p == ':') {
                if (translated_length++ == 0) translated_pc = uint32_t(pc);
                continue;
            }
            translating = false;
            translation_pending = translated_length != 0;
        }
        if (std::strncmp(line, "IN:", 3) == 0) {
            translating = true;
            translated_length = 0;
            continue;
        }
        if (std::strncmp(line, "Trace ", 6) != 0) continue;
        const char* p = std::strchr(line, 'x');
        uint64_t host = 0, skip = 0, pc = 0;
        if (p == nullptr || !(++p, parse_hex(p, host)) || std::strncmp(p, " [", 2) != 0 ||
            !(p += 2, parse_hex(p, skip)) || *p != '/' || !(++p, parse_hex(p, pc))) {
            std::fprintf(stderr, "%s: %s: line %llu: not a block's trace line\n", PROGRAM, argv[1],
                         static_cast<unsigned long long>(line_number));
            return 1;
        }
        uint32_t length;
        if (translation_pending && translated_pc == uint32_t(pc)) {
            block_length[host] = translated_length;
            length = translated_length;
            translation_pending = false;
        } else {
            const auto known = block_length.find(host);
            if (known == block_length.end()) {
                std::fprintf(stderr, "%s: %s: line %llu: a block run before its translation was logged (want -d in_asm)\n",
                             PROGRAM, argv[1], static_cast<unsigned long long>(line_number));
                return 1;
            }
            length = known->second;
        }
        const uint32_t at = uint32_t(pc);
        if (!placed) {
            // "Trace 0: HOST [BASE/PC/FLAGS/CFLAGS] SYMBOL"
            const char* symbol = std::strstr(p, "] ");
            if (symbol == nullptr || std::strcmp(symbol + 2, "main\n") != 0) continue;
            place(at - main_at);
        }
        if (in_frame) {
            if (frame.returns.count(at)) {
                std::printf("frame %llu %llu %llu", static_cast<unsigned long long>(frames),
                            static_cast<unsigned long long>(frame_count), static_cast<unsigned long long>(sound_count));
                for (uint64_t& c : calls) std::printf(" %llu", static_cast<unsigned long long>(c)), c = 0;
                std::printf("\n");
                ++frames;
                in_frame = false;
                frame_count = sound_count = 0;
            } else {
                frame_count += length;
                for (size_t k = 0; k < calls_at.size(); ++k)
                    if (calls_at[k] == at) ++calls[k], last_plt = "plt " + std::to_string(k);
                if (frames >= profile_first && frames <= profile_last) {
                    const char* symbol = std::strstr(p, "] ");
                    std::string name = symbol ? std::string(symbol + 2) : std::string();
                    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
                    profile[name.empty() ? last_plt : name] += length;
                    if (blocks_of != nullptr && name == blocks_of) blocks[at - frame.entry + frame_entry_linked] += length;
                }
                continue;
            }
        } else if (at == frame.entry) {
            in_frame = true;
            frame_count = length;
            continue;
        }
        if (in_sound) {
            if (sound.returns.count(at)) in_sound = false;
            else sound_count += length;
        } else if (at == sound.entry) {
            in_sound = true;
            sound_count += length;
        }
    }
    if (in_frame) {
        std::fprintf(stderr, "%s: %s: the log ends inside a frame\n", PROGRAM, argv[1]);
        return 1;
    }
    std::fclose(log);
    std::vector<std::pair<uint64_t, std::string>> by_count;
    for (const auto& [name, count] : profile) by_count.emplace_back(count, name);
    std::sort(by_count.rbegin(), by_count.rend());
    for (const auto& [count, name] : by_count)
        std::fprintf(stderr, "profile %llu %s\n", static_cast<unsigned long long>(count), name.c_str());
    for (const auto& [at, count] : blocks)
        std::fprintf(stderr, "block %x %llu\n", at, static_cast<unsigned long long>(count));
    return frames > 0 ? 0 : 1;
}
