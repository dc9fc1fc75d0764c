// The HLSL translator: glslang's HLSL front end to SPIR-V, SPIRV-Cross to
// GLSL 3.30 core, the Direct3D 9 constant table and our main around the
// translated one (see HlslTranslate.h).
#include "Platform/Graphics/gl/hlsl/HlslTranslate.h"

#include <fcntl.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <poll.h>
#include <signal.h>
#include <spirv_cross/spirv_cross_c.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "Platform/Graphics/Graphics.h"

namespace hlsl {

namespace {

// Direct3D 9 register files: 256 float registers in vs_3_0, 224 in ps_3_0,
// 16 samplers.
constexpr uint32_t kVertexRegisters = 256, kPixelRegisters = 224, kSamplers = 16;

// std::call_once keeps glslang's process-wide setup to a single run, however often ToSpirv is
// called. Warm reaches it before the fork, so a forked server inherits the finished setup and goes
// straight to parsing.
std::once_flag g_init;

// ---------------------------------------------------------------- explicit registers

bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The explicit register(cN) / register(sN) of each declared name, found in
// the text itself: the SPIR-V keeps no sign of which placements were asked
// for. A scan for "name [array] : register ( letter digits )".
struct Explicit {
    char set;  // 'c' or 's'
    uint32_t index;
};
// Finds each whole word "register", reads forward for the set letter and number, then backward for
// the name. For "float4 tint[2] : register(c10);" the forward part gives set 'c' and index 10, and
// the backward part steps over ':' and "[2]" to reach "tint". Text that does not fit the pattern
// is skipped without an error, and a name found twice keeps its last placement.
std::map<std::string, Explicit> ExplicitRegisters(const std::string& t) {
    std::map<std::string, Explicit> out;
    const size_t n = t.size();
    const std::string word = "register";
    for (size_t at = t.find(word); at != std::string::npos; at = t.find(word, at + 1)) {
        // Both neighbours must be non-identifier characters, so "registers" or "my_register" does
        // not count as the keyword.
        if ((at > 0 && IsIdent(t[at - 1])) || (at + word.size() < n && IsIdent(t[at + word.size()]))) continue;
        size_t i = at + word.size();
        while (i < n && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
        if (i >= n || t[i] != '(') continue;
        ++i;
        while (i < n && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
        if (i >= n) continue;
        const char set = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
        // Other register letters give no entry, so a constant declared with one of them is
        // numbered automatically in BlockConstants.
        if (set != 'c' && set != 's') continue;
        ++i;
        uint64_t index = 0;
        size_t digits = 0;
        // Six digits at most keep the index at or below 999999, far inside 32 bits. The value is
        // not checked against a register file here; BlockConstants and the sampler loop in
        // TranslateSpirv do that, each with the limit that applies to it.
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i])) && digits < 6)
            index = index * 10 + static_cast<uint64_t>(t[i] - '0'), ++i, ++digits;
        if (digits == 0) continue;
        // Backwards: ':' then an optional [..] then the name.
        size_t j = at;
        while (j > 0 && std::isspace(static_cast<unsigned char>(t[j - 1]))) --j;
        if (j == 0 || t[j - 1] != ':') continue;
        --j;
        while (j > 0 && std::isspace(static_cast<unsigned char>(t[j - 1]))) --j;
        // An array's brackets stand between the name and the colon, so the scan steps back to the
        // opening bracket and past any blanks before it. Without this step, k would equal j below
        // and the array's placement would be dropped.
        if (j > 0 && t[j - 1] == ']') {
            while (j > 0 && t[j - 1] != '[') --j;
            if (j == 0) continue;
            --j;
            while (j > 0 && std::isspace(static_cast<unsigned char>(t[j - 1]))) --j;
        }
        size_t k = j;
        while (k > 0 && IsIdent(t[k - 1])) --k;
        if (k == j) continue;
        out[t.substr(k, j - k)] = Explicit{set, static_cast<uint32_t>(index)};
    }
    return out;
}

// ---------------------------------------------------------------- semantics

// "texcoord2" -> ("TEXCOORD", 2); a semantic without digits has index 0.
void SplitSemantic(const std::string& s, std::string* name, uint32_t* index) {
    size_t end = s.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(s[end - 1]))) --end;
    name->clear();
    for (size_t i = 0; i < end; ++i) *name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    *index = 0;
    // At most four digits are read, which bounds the index at 9999 and rules out overflow. Callers
    // apply their own tighter limits: 4 render targets in TargetIndex, 256 in SemanticUsage.
    for (size_t i = end; i < s.size() && i < end + 4; ++i) *index = *index * 10 + static_cast<uint32_t>(s[i] - '0');
}

// Builds the name by which the two separately translated stages meet, so it must depend on the
// semantic alone. "texcoord2" and "TEXCOORD2" both give "qlv_TEXCOORD2", and "COLOR" gives
// "qlv_COLOR0", the same as "COLOR0". addVarying cuts off the four-character prefix "qlv_" to form
// the inner name, so the two must change together.
std::string VaryingName(const std::string& semantic) {
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    std::string clean;
    for (char c : name) clean += IsIdent(c) ? c : '_';
    return "qlv_" + clean + std::to_string(index);
}

bool IsPosition(const std::string& semantic) {
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    return (name == "POSITION" || name == "SV_POSITION") && index == 0;
}

// A pixel output's render-target index: COLORn or SV_TARGETn; -1 otherwise.
int32_t TargetIndex(const std::string& semantic) {
    std::string name;
    uint32_t index = 0;
    SplitSemantic(semantic, &name, &index);
    if ((name == "COLOR" || name == "SV_TARGET") && index < 4) return static_cast<int32_t>(index);
    return -1;
}

// ---------------------------------------------------------------- glslang

void InitGlslang() { glslang::InitializeProcess(); }

// Runs glslang's three steps in turn: parse, link, SPIR-V generation. A step counts as failed when
// it reports failure and also when it leaves any text in its log, so a warning alone rejects the
// shader. On failure the messages are filled, with a fixed sentence standing in for an empty log.
bool ToSpirv(Stage stage, const std::string& text, std::vector<uint32_t>* spirv, std::string* messages) {
    std::call_once(g_init, InitGlslang);
    const EShLanguage lang = stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(lang);
    const char* strings[] = {text.c_str()};
    const int lengths[] = {static_cast<int>(text.size())};
    shader.setStringsWithLengths(strings, lengths, 1);
    shader.setEntryPoint("main");
    shader.setEnvInput(glslang::EShSourceHlsl, lang, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // The semantics stay on the interface variables as decorations.
    shader.setEnvTargetHlslFunctionality1();
    // Direct3D 9 shaders seldom give locations or bindings, yet SPIR-V for OpenGL needs them, so
    // glslang assigns them. The numbers are provisional: TranslateSpirv replaces or removes them
    // on inputs, outputs, the constant block and samplers.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    const auto flags = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
    // No include handler: an #include fails the parse.
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, flags);
    std::string log = shader.getInfoLog();
    if (!parsed || !log.empty()) {
        *messages = log.empty() ? "HLSL compile failed" : log;
        return false;
    }
    // TProgram keeps a pointer to the shader, so the shader has to outlive it. Declared in this
    // order, the program is destroyed first.
    glslang::TProgram program;
    program.addShader(&shader);
    const bool linked = program.link(flags);
    log = program.getInfoLog();
    if (!linked || !log.empty()) {
        *messages = log.empty() ? "HLSL link failed" : log;
        return false;
    }
    const glslang::TIntermediate* intermediate = program.getIntermediate(lang);
    if (intermediate == nullptr) {
        *messages = "HLSL compile gave no code";
        return false;
    }
    spv::SpvBuildLogger logger;
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*intermediate, *spirv, &logger, &options);
    const std::string spvLog = logger.getAllMessages();
    if (!spvLog.empty() || spirv->empty()) {
        *messages = spvLog.empty() ? "HLSL compile gave no code" : spvLog;
        return false;
    }
    return true;
}

// glslang's parser is not hardened against every text: some malformed
// declarations crash it. So texts are parsed in a child process, a parse
// server forked once (after glslang has built its built-in symbol tables, which
// it inherits) that reads texts from one pipe and writes the SPIR-V or the
// log to another. A crash, or a parse that runs past kParseSeconds, is the
// stage's failure; the next text starts a new server. The server touches
// nothing but glslang and its pipes, ends with _exit when the engine closes
// its pipe or goes, and is never the engine's end.
constexpr int kParseSeconds = 20;

// Loops because a pipe may take fewer bytes than offered, and retries when a signal interrupts the
// call. A false return can come after part of the data has gone out, so the stream can't be used
// for another message afterwards. Zero bytes succeed at once, which lets empty messages and empty
// SPIR-V pass through Serve.
bool WriteAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w, n -= static_cast<size_t>(w);
    }
    return true;
}
// The counterpart of WriteAll for the server's end. End of file before n bytes counts as failure,
// and that is how Serve learns that the other end of its request pipe has closed. It has no time
// limit, since a server may wait indefinitely for its next text.
bool ReadAll(int fd, void* data, size_t n) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, n -= static_cast<size_t>(r);
    }
    return true;
}

// Requests: stage byte, text length (8 bytes), text. Answers: ok byte,
// messages length and bytes, SPIR-V word count and words.
[[noreturn]] void Serve(int in, int out) {
    // One request is read in full before any byte of the answer is written, so the two ends don't
    // block each other on full pipes. A request for a 5-byte text is 1 + 8 + 5 = 14 bytes. Numbers
    // travel in native byte order, which is enough between a process and its own fork.
    for (;;) {
        uint8_t stage = 0;
        uint64_t n = 0;
        // The bound on n equals the one Translate puts on the source length, so a text accepted
        // there is not refused here. Raising one means raising the other. A larger value ends the
        // server, which the engine sees as a failed answer.
        if (!ReadAll(in, &stage, 1) || !ReadAll(in, &n, 8) || n > (1u << 24)) _exit(0);
        std::string text(n, '\0');
        if (!ReadAll(in, text.data(), n)) _exit(0);
        std::vector<uint32_t> spirv;
        std::string messages;
        const uint8_t ok = ToSpirv(stage == 0 ? Stage::Vertex : Stage::Pixel, text, &spirv, &messages) ? 1 : 0;
        const uint64_t m = messages.size(), w = spirv.size();
        // A failed parse still sends both lengths, with the word count usually 0. The answer
        // therefore has the same shape in either case, and the stream stays aligned for the next
        // request.
        if (!WriteAll(out, &ok, 1) || !WriteAll(out, &m, 8) || !WriteAll(out, messages.data(), m) ||
            !WriteAll(out, &w, 8) || !WriteAll(out, spirv.data(), w * 4))
            _exit(0);
    }
}

// The engine's handle on the one running parse server: its process id and the engine's ends of the
// two pipes. A pid of -1 means that none is running, and ToSpirvIsolated then starts one.
// StartServer fills the three fields only after the fork has succeeded.
struct Server {
    pid_t pid = -1;
    int to = -1, from = -1;
};
Server g_server;

// Puts g_server back to its idle state from any state, open or not. SIGKILL is used because a
// server stuck inside a parse would not notice its closed pipe. waitpid then collects the child so
// that no zombie remains, and it is repeated if a signal interrupts it.
void StopServer() {
    if (g_server.to >= 0) close(g_server.to);
    if (g_server.from >= 0) close(g_server.from);
    if (g_server.pid > 0) {
        kill(g_server.pid, SIGKILL);
        int status = 0;
        while (waitpid(g_server.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    g_server = Server{};
}

bool StartServer() {
    int request[2], answer[2];
    // Close-on-exec: a program the engine starts holds no end of them.
    if (pipe2(request, O_CLOEXEC) != 0) return false;
    if (pipe2(answer, O_CLOEXEC) != 0) {
        close(request[0]);
        close(request[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {request[0], request[1], answer[0], answer[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        // The child gives up the engine's ends of both pipes. If it kept the write end of the
        // request pipe, its own read would never see end of file and the server would outlive the
        // engine.
        close(request[1]);
        close(answer[0]);
        // A write to an engine that has gone ends the server quietly.
        signal(SIGPIPE, SIG_DFL);
        Serve(request[0], answer[1]);
    }
    // The engine in turn closes the server's ends. Its copy of the answer pipe's write end would
    // otherwise hold that pipe open after a crash, and ReadAnswer would wait out the whole time
    // limit instead of seeing end of file at once.
    close(request[0]);
    close(answer[1]);
    g_server.pid = pid;
    g_server.to = request[1];
    g_server.from = answer[0];
    return true;
}

// Reads n bytes of the answer within the deadline; false at a timeout, a
// failure or the server's end.
bool ReadAnswer(void* data, size_t n, bool* timedOut) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        pollfd f{g_server.from, POLLIN, 0};
        // The limit applies to each wait for more bytes, and a wait interrupted by a signal starts
        // again in full. As the server writes nothing until its parse is finished, the wait for
        // the first byte is the one that covers the parse.
        const int ready = poll(&f, 1, kParseSeconds * 1000);
        if (ready < 0 && errno == EINTR) continue;
        // Only an expired wait sets the flag. A crashed server makes poll return ready and read
        // return 0, so ToSpirvIsolated can tell a slow text from a failing one in its message.
        if (ready == 0) *timedOut = true;
        if (ready <= 0) return false;
        const ssize_t r = read(g_server.from, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r, n -= static_cast<size_t>(r);
    }
    return true;
}

// glslang builds its built-in symbol tables on a stage's first parse and
// keeps them: built here once, by two known texts, before the server forks.
std::once_flag g_warm;
// Goes through ToSpirv directly, in the engine's own process, as the tables have to exist there
// before fork for the servers to inherit them. Both stages are run because each has its own
// tables. The results are discarded.
void Warm() {
    std::vector<uint32_t> spirv;
    std::string messages;
    ToSpirv(Stage::Vertex, "float4 main(float4 p : POSITION) : POSITION { return p; }", &spirv, &messages);
    ToSpirv(Stage::Pixel, "float4 main(float4 c : COLOR0) : COLOR0 { return c; }", &spirv, &messages);
}

// Does the work of ToSpirv through the server, starting one if none is running. There are two
// kinds of failure. When the text is merely wrong, the server answers with ok 0 and a log, and it
// stays for the next text. When the answer is missing, late or out of bounds, the server is
// stopped and a later call starts another.
bool ToSpirvIsolated(Stage stage, const std::string& text, std::vector<uint32_t>* spirv, std::string* messages) {
    std::call_once(g_warm, Warm);
    // The engine must not die of a write to a server that crashed.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    // The signal disposition belongs to the whole process, so the previous one has to come back on
    // each way out of the function. The destructor sees to that for the early returns as well as
    // the last one.
    struct Restore {
        struct sigaction* old;
        ~Restore() { sigaction(SIGPIPE, old, nullptr); }
    } restore{&old};
    if (g_server.pid <= 0 && !StartServer()) {
        *messages = "the HLSL compiler cannot start";
        return false;
    }
    const uint8_t s = stage == Stage::Vertex ? 0 : 1;
    const uint64_t n = text.size();
    uint8_t ok = 0;
    uint64_t m = 0, w = 0;
    bool timedOut = false;
    // The && chain keeps the order of the protocol and stops at the first failure. The lengths are
    // checked before they size a buffer, here for the messages and below for the SPIR-V, so a
    // garbled answer can't ask for a huge allocation.
    bool answered = WriteAll(g_server.to, &s, 1) && WriteAll(g_server.to, &n, 8) &&
                    WriteAll(g_server.to, text.data(), n) && ReadAnswer(&ok, 1, &timedOut) &&
                    ReadAnswer(&m, 8, &timedOut) && m <= (1u << 24);
    if (answered) {
        messages->assign(m, '\0');
        answered = ReadAnswer(messages->data(), m, &timedOut) && ReadAnswer(&w, 8, &timedOut) && w <= (1u << 24);
    }
    if (answered) {
        spirv->resize(w);
        answered = ReadAnswer(spirv->data(), w * 4, &timedOut);
    }
    if (!answered) {
        // After a broken exchange, unread bytes may still lie in the pipe and would be taken for
        // the start of the next answer. Replacing the server along with its pipes discards them.
        StopServer();
        spirv->clear();
        *messages =
            timedOut ? "the HLSL compiler took too long over this text" : "the HLSL compiler failed on this text";
        return false;
    }
    return ok == 1;
}

// ---------------------------------------------------------------- SPIRV-Cross

struct Cross {
    spvc_context context = nullptr;
    std::string error;
    ~Cross() {
        if (context != nullptr) spvc_context_destroy(context);
    }
};
void OnCrossError(void* userdata, const char* error) {
    auto* c = static_cast<Cross*>(userdata);
    // Only the first error is kept, since it is the one nearest the cause. An empty string is
    // passed on as it is, and Fail then puts its general message in its place.
    if (c->error.empty() && error != nullptr) c->error = error;
}

// Returns false so that callers can write "return Fail(...)". It also clears the GLSL and the
// constants, because a late failure, say in the samplers, comes after BlockConstants has already
// added its part of the table.
bool Fail(Result* r, const std::string& why) {
    r->ok = false;
    r->messages = why.empty() ? "shader translation failed" : why;
    r->glsl.clear();
    r->constants.clear();
    return false;
}

// A varying: the translated stage's own variable (inner, of components
// floats) and the four-float one the stages meet by (outer): Direct3D 9
// lets a pixel shader read fewer components than the vertex shader writes.
struct Varying {
    std::string inner, outer;
    unsigned components;
};

// Turns the translated declaration "in|out <type> <inner>;" into a plain
// global; false when it is not there in that form.
bool MakeGlobal(std::string* glsl, const std::string& direction, const Varying& v) {
    static const char* kTypes[] = {"", "float", "vec2", "vec3", "vec4"};
    const std::string type = kTypes[v.components];
    const std::string decl = direction + " " + type + " " + v.inner + ";\n";
    const size_t at = glsl->find("\n" + decl);
    if (at == std::string::npos) return false;
    // The search began with the newline before the declaration, so at + 1 leaves that newline in
    // place and only the declaration is replaced.
    glsl->replace(at + 1, decl.size(), type + " " + v.inner + ";\n");
    return true;
}

std::string SemanticOf(spvc_compiler c, SpvId id) {
    const char* s = spvc_compiler_get_decoration_string(c, id, SpvDecorationHlslSemanticGOOGLE);
    return s != nullptr ? s : "";
}

const spvc_reflected_resource* List(spvc_resources r, spvc_resource_type kind, size_t* n) {
    const spvc_reflected_resource* list = nullptr;
    *n = 0;
    if (spvc_resources_get_resource_list_for_type(r, kind, &list, n) != SPVC_SUCCESS) *n = 0;
    return list;
}

// Registers [index, index + count) overlap any taken range.
bool Overlaps(const std::vector<std::pair<uint32_t, uint32_t>>& taken, uint32_t index, uint32_t count) {
    for (const auto& t : taken)
        if (index < t.first + t.second && t.first < index + count) return true;
    return false;
}

// The members of the globals' block: their constants with registers.
bool BlockConstants(spvc_compiler c, const spvc_reflected_resource& block, const char* var,
                    const std::map<std::string, Explicit>& explicitRegs, uint32_t limit, Result* r) {
    spvc_type type = spvc_compiler_get_type_handle(c, block.base_type_id);
    const unsigned members = spvc_type_get_num_member_types(type);
    std::vector<Constant> list;
    for (unsigned m = 0; m < members; ++m) {
        Constant k;
        const char* name = spvc_compiler_get_member_name(c, block.base_type_id, m);
        k.name = name != nullptr ? name : "";
        k.glslName = std::string(var) + "." + k.name;
        const spvc_type_id mid = spvc_type_get_member_type(type, m);
        spvc_type mt = spvc_compiler_get_type_handle(c, mid);
        const unsigned dims = spvc_type_get_num_array_dimensions(mt);
        uint64_t elements = 1;
        for (unsigned d = 0; d < dims; ++d) {
            if (!spvc_type_array_dimension_is_literal(mt, d))
                return Fail(r, "the array size of \"" + k.name + "\" is not a constant");
            elements *= std::max<uint64_t>(spvc_type_get_array_dimension(mt, d), 1);
            // Checking after each dimension keeps the product small: it is at most the limit
            // before the next multiplication, so a 32-bit dimension can't overflow 64 bits.
            if (elements > limit) return Fail(r, "\"" + k.name + "\" takes more constant registers than there are");
        }
        k.elements = static_cast<uint32_t>(elements);
        const spvc_basetype base = spvc_type_get_basetype(mt);
        const unsigned vec = spvc_type_get_vector_size(mt), cols = spvc_type_get_columns(mt);
        uint64_t perElement = 1;
        switch (base) {
            case SPVC_BASETYPE_FP32:
                k.base = Base::Float;
                break;
            case SPVC_BASETYPE_INT32:
                k.base = Base::Int;
                break;
            case SPVC_BASETYPE_UINT32:  // a bool in a block is a uint; HLSL 3 has no uint of its own
            case SPVC_BASETYPE_BOOLEAN:
                k.base = Base::Bool;
                break;
            default:
                k.base = Base::Other;
                break;
        }
        if (k.base == Base::Other) {
            size_t bytes = 16;
            if (base == SPVC_BASETYPE_STRUCT) spvc_compiler_get_declared_struct_size(c, mt, &bytes);
            // Sizes are rounded up to whole 16-byte registers, at least one: a struct of 20 bytes
            // takes (20 + 15) / 16 = 2.
            perElement = std::max<uint64_t>((bytes + 15) / 16, 1);
            k.rows = 1, k.columns = 4;
        } else if (cols > 1) {
            // glslang makes HLSL's floatRxC a SPIR-V matrix of R columns of C
            // components, decorated row-major when HLSL packs it by column.
            k.matrix = true;
            k.rows = cols;
            k.columns = vec;
            // The decoration and HLSL's own packing are opposites here, so a missing decoration
            // means row packing. A float4x3 has 4 rows and 3 columns. Packed by column it carries
            // the decoration and takes 3 registers, one per column; packed by row it takes 4.
            k.rowMajor = spvc_compiler_has_member_decoration(c, block.base_type_id, m, SpvDecorationRowMajor) == 0;
            perElement = k.rowMajor ? k.rows : k.columns;
        } else {
            k.rows = 1;
            k.columns = std::max(vec, 1u);
        }
        const uint64_t count = perElement * elements;
        if (count > limit) return Fail(r, "\"" + k.name + "\" takes more constant registers than there are");
        k.registerCount = static_cast<uint32_t>(count);
        list.push_back(std::move(k));
    }
    // Explicit placements first; the others in declaration order around them.
    std::vector<std::pair<uint32_t, uint32_t>> taken;
    std::vector<bool> placed(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
        const auto e = explicitRegs.find(list[i].name);
        if (e == explicitRegs.end() || e->second.set != 'c') continue;
        if (uint64_t{e->second.index} + list[i].registerCount > limit)
            return Fail(r, "register(c" + std::to_string(e->second.index) + ") of \"" + list[i].name +
                               "\" lies past the last constant register");
        list[i].registerIndex = e->second.index;
        taken.emplace_back(e->second.index, list[i].registerCount);
        placed[i] = true;
    }
    // The cursor only moves forward, so gaps left before an explicit placement are not filled
    // later. With one constant fixed at c2, a float4x4 of 4 registers collides at 0, 1 and 2 and
    // lands at c3 to c6. A float4 after it gets c7, while c0 and c1 stay empty.
    uint32_t next = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (placed[i]) continue;
        while (Overlaps(taken, next, list[i].registerCount) && next < limit) ++next;
        if (uint64_t{next} + list[i].registerCount > limit)
            return Fail(r, "the constants take more registers than there are");
        list[i].registerIndex = next;
        taken.emplace_back(next, list[i].registerCount);
        next += list[i].registerCount;
    }
    // This is the end of the highest range and not the sum of the counts: a single float4 at c10
    // gives 11.
    for (const Constant& k : list) r->registersUsed = std::max(r->registersUsed, k.registerIndex + k.registerCount);
    r->constants.insert(r->constants.end(), list.begin(), list.end());
    return true;
}

// Turns Direct3D clip space into GL's after the translated main has run. The shift is multiplied
// by w so that it is still half of qlgl_Pixel after the perspective division. The depth line maps
// the range 0 to w onto -w to w: z = 0 becomes -w and z = w stays w.
const char* kVertexMain = R"(
uniform vec2 qlgl_Pixel;
void main() {
    qlgl_main();
    vec4 p = qlgl_position;
    p.y = -p.y;
    // Direct3D 9 samples pixels at whole coordinates, GL at their centres.
    p.xy += 0.5 * qlgl_Pixel * p.w;
#ifdef QLGL_FIX_DEPTH
    p.z = 2.0 * p.z - p.w;
#endif
    gl_Position = p;
}
)";

// Compares by function number for the alpha test that TranslateSpirv appends to the pixel main. A
// number outside 1 to 7 passes, and the caller skips the test altogether for 0.
const char* kPixelCompare = R"(
uniform int qlgl_AlphaFunc;
uniform float qlgl_AlphaRef;
bool qlgl_Compare(int f, float a, float r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
)";

// Proceeds in a fixed order: rename and renumber the interface through reflection, build the
// constant table, compile to GLSL, then edit that text. Names and decorations must be set before
// the compile call, since the later text edits look for exactly those names.
bool TranslateSpirv(Stage stage, const std::vector<uint32_t>& spirv, const std::string& text, Result* r) {
    Cross x;
    if (spvc_context_create(&x.context) != SPVC_SUCCESS) return Fail(r, "SPIRV-Cross cannot start");
    spvc_context_set_error_callback(x.context, OnCrossError, &x);
    spvc_parsed_ir ir = nullptr;
    spvc_compiler c = nullptr;
    if (spvc_context_parse_spirv(x.context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(x.context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &c) !=
            SPVC_SUCCESS)
        return Fail(r, x.error);
    spvc_compiler_options options = nullptr;
    if (spvc_compiler_create_compiler_options(c, &options) != SPVC_SUCCESS) return Fail(r, x.error);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    // The globals come out as a uniform of struct type instead of a uniform block. Their members
    // can then be set one by one under the glslName that BlockConstants builds.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
    if (spvc_compiler_install_compiler_options(c, options) != SPVC_SUCCESS) return Fail(r, x.error);
    spvc_resources res = nullptr;
    if (spvc_compiler_create_shader_resources(c, &res) != SPVC_SUCCESS) return Fail(r, x.error);

    const std::map<std::string, Explicit> explicitRegs = ExplicitRegisters(text);
    const bool vertex = stage == Stage::Vertex;
    size_t n = 0;
    std::vector<Varying> varyings;
    // A varying of the stage by its semantic; false (with the reason) when
    // it is no float vector or its semantic is taken.
    auto addVarying = [&](SpvId id, SpvId typeId, const std::string& semantic) {
        spvc_type t = spvc_compiler_get_type_handle(c, typeId);
        const unsigned comps = spvc_type_get_vector_size(t);
        if (spvc_type_get_basetype(t) != SPVC_BASETYPE_FP32 || spvc_type_get_columns(t) != 1 ||
            spvc_type_get_num_array_dimensions(t) != 0 || comps < 1 || comps > 4)
            return Fail(r, "\"" + semantic + "\" is no float vector");
        Varying v{"", VaryingName(semantic), comps};
        v.inner = (vertex ? "qlgl_vo_" : "qlgl_vi_") + v.outer.substr(4);
        for (const Varying& w : varyings)
            if (w.outer == v.outer) return Fail(r, "two varyings have the semantic \"" + semantic + "\"");
        // With its location removed and its name set, the variable should be declared in the bare
        // form that MakeGlobal searches for. The stages are matched by the outer name, so the
        // location is not needed.
        spvc_compiler_unset_decoration(c, id, SpvDecorationLocation);
        spvc_compiler_set_name(c, id, v.inner.c_str());
        varyings.push_back(v);
        return true;
    };

    // Inputs: vertex attributes at the vertex formats' locations; pixel
    // inputs named by semantic.
    const spvc_reflected_resource* inputs = List(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &n);
    for (size_t i = 0; i < n; ++i) {
        const std::string semantic = SemanticOf(c, inputs[i].id);
        if (vertex) {
            uint8_t usage = 0, index = 0;
            // The location follows from usage and index alone, so it doesn't depend on the order
            // in which a shader declares its inputs.
            const int32_t loc = SemanticUsage(semantic, &usage, &index) ? Graphics_AttributeLocation(usage, index) : -1;
            if (loc < 0) return Fail(r, "vertex input \"" + semantic + "\" has no vertex format element");
            spvc_compiler_set_decoration(c, inputs[i].id, SpvDecorationLocation, static_cast<unsigned>(loc));
        } else {
            if (semantic.empty()) return Fail(r, "a pixel shader input has no semantic");
            if (!addVarying(inputs[i].id, inputs[i].type_id, semantic)) return false;
        }
    }
    // Outputs.
    bool position = false, target0 = false;
    int32_t targets = 0;
    const spvc_reflected_resource* outputs = List(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &n);
    for (size_t i = 0; i < n; ++i) {
        const std::string semantic = SemanticOf(c, outputs[i].id);
        spvc_type t = spvc_compiler_get_type_handle(c, outputs[i].type_id);
        const bool vec4 = spvc_type_get_basetype(t) == SPVC_BASETYPE_FP32 && spvc_type_get_vector_size(t) == 4 &&
                          spvc_type_get_columns(t) == 1 && spvc_type_get_num_array_dimensions(t) == 0;
        if (vertex) {
            spvc_compiler_unset_decoration(c, outputs[i].id, SpvDecorationLocation);
            // The first output with a position semantic of index 0 becomes the clip position. A
            // further one is treated as an ordinary varying, and POSITION1 is one from the start.
            if (IsPosition(semantic) && !position) {
                if (!vec4) return Fail(r, "the vertex shader's POSITION output is not a float4");
                spvc_compiler_set_name(c, outputs[i].id, "qlgl_position");
                position = true;
            } else {
                if (semantic.empty()) return Fail(r, "a vertex shader output has no semantic");
                if (!addVarying(outputs[i].id, outputs[i].type_id, semantic)) return false;
            }
        } else {
            const int32_t target = TargetIndex(semantic);
            if (target < 0) return Fail(r, "pixel shader output \"" + semantic + "\" is no colour output");
            spvc_compiler_set_decoration(c, outputs[i].id, SpvDecorationLocation, static_cast<unsigned>(target));
            spvc_compiler_set_name(c, outputs[i].id, ("qlgl_o" + std::to_string(target)).c_str());
            // Stays false for an output of fewer than four components. The alpha test and the
            // second blend output below both need a full vec4 in qlgl_o0.
            if (target == 0) target0 = vec4;
            ++targets;
        }
    }
    if (vertex && !position) return Fail(r, "the vertex shader has no POSITION output");

    // Constants.
    const uint32_t limit = vertex ? kVertexRegisters : kPixelRegisters;
    const spvc_reflected_resource* blocks = List(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &n);
    if (n > 1) return Fail(r, "constant buffers other than the globals are not Direct3D 9 constants");
    const char* var = vertex ? "qlgl_VC" : "qlgl_PC";
    if (n == 1) {
        // GLSL 3.30 has no binding qualifier in its core, and the constants are reached by name
        // anyway.
        spvc_compiler_unset_decoration(c, blocks[0].id, SpvDecorationBinding);
        spvc_compiler_set_name(c, blocks[0].id, var);
        spvc_compiler_set_name(c, blocks[0].base_type_id, vertex ? "qlgl_VCT" : "qlgl_PCT");
        if (!BlockConstants(c, blocks[0], var, explicitRegs, limit, r)) return false;
    }
    size_t separate = 0;
    List(res, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &separate);
    if (separate != 0) return Fail(r, "textures apart from samplers are not Direct3D 9 samplers");
    if (List(res, SPVC_RESOURCE_TYPE_STORAGE_BUFFER, &n), n != 0) return Fail(r, "storage buffers are not supported");
    const spvc_reflected_resource* samplers = List(res, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &n);
    std::vector<bool> used(kSamplers, false);
    std::vector<Constant> list;
    for (size_t i = 0; i < n; ++i) {
        Constant k;
        k.name = samplers[i].name != nullptr ? samplers[i].name : "";
        k.glslName = k.name;
        k.base = Base::Sampler;
        k.registerCount = 1;
        const auto e = explicitRegs.find(k.name);
        if (e != explicitRegs.end() && e->second.set == 's') {
            if (e->second.index >= kSamplers)
                return Fail(r, "register(s" + std::to_string(e->second.index) + ") of \"" + k.name +
                                   "\" lies past the last sampler");
            k.registerIndex = e->second.index;
            // Zero rows serve as a temporary mark until the next loop sets them to 1. Placed
            // samplers have to be known first: if the second of two samplers asks for s0, the
            // first must get s1.
            k.rows = 0;  // placed
            used[e->second.index] = true;
        }
        spvc_compiler_unset_decoration(c, samplers[i].id, SpvDecorationBinding);
        list.push_back(k);
    }
    for (Constant& k : list) {
        if (k.rows == 0) {
            k.rows = 1;
            continue;
        }
        uint32_t s = 0;
        while (s < kSamplers && used[s]) ++s;
        if (s == kSamplers) return Fail(r, "the shader uses more samplers than there are");
        k.registerIndex = s;
        used[s] = true;
    }
    r->constants.insert(r->constants.end(), list.begin(), list.end());

    const char* source = nullptr;
    if (spvc_compiler_compile(c, &source) != SPVC_SUCCESS || source == nullptr) return Fail(r, x.error);
    std::string glsl = source;
    // The translated entry point becomes qlgl_main, called from ours.
    const std::string entry = "\nvoid main()\n";
    const size_t at = glsl.find(entry);
    if (at == std::string::npos) return Fail(r, "the translated shader has no main");
    glsl.replace(at, entry.size(), "\nvoid qlgl_main()\n");
    // Our defines go after the version line.
    if (glsl.compare(0, 13, "#version 330\n") != 0) return Fail(r, "the translated shader is not GLSL 3.30");
    for (const Varying& v : varyings)
        if (!MakeGlobal(&glsl, vertex ? "out" : "in", v))
            return Fail(r, "the translated shader's varyings are not plain");
    if (vertex) {
        // Missing components are filled from (0, 0, 0, 1): a float2 becomes vec4(inner, 0.0, 1.0).
        // A pixel shader that reads more components than were written thus gets defined values.
        static const char* kPad[] = {"", ", 0.0, 0.0, 1.0", ", 0.0, 1.0", ", 1.0", ""};
        std::string copy;
        for (const Varying& v : varyings) {
            glsl += "out vec4 " + v.outer + ";\n";
            copy += "    " + v.outer + " = vec4(" + v.inner + kPad[v.components] + ");\n";
        }
        std::string main = kVertexMain;
        // The copies go right after this call, when the translated code has filled the inner
        // variables. The string has to match the line in kVertexMain exactly, indentation
        // included, or find gives no valid place to insert.
        const std::string call = "    qlgl_main();\n";
        main.insert(main.find(call) + call.size(), copy);
        glsl += main;
    } else {
        static const char* kPick[] = {"", ".x", ".xy", ".xyz", ""};
        glsl += kPixelCompare;
        // Writes the same colour to blend index 1 as well, which lets GL's dual-source blend
        // factors read it. It is done only with a single target, because dual-source blending
        // limits how many draw buffers can be used.
        const bool dual = target0 && targets == 1;
        if (dual) glsl += "layout(location = 0, index = 1) out vec4 qlgl_o0b;\n";
        std::string copy;
        for (const Varying& v : varyings) {
            glsl += "in vec4 " + v.outer + ";\n";
            copy += "    " + v.inner + " = " + v.outer + kPick[v.components] + ";\n";
        }
        // Here the copies come before the call, the reverse of the vertex stage, since the
        // translated code reads the inner variables.
        glsl += "void main() {\n" + copy + "    qlgl_main();\n";
        // The alpha is rounded to an 8-bit step before the comparison, so qlgl_AlphaRef is on a
        // scale of 0 to 255. An alpha of 0.5 gives floor(127.5 + 0.5) = 128, and an equality test
        // against 128 passes.
        if (target0)
            glsl +=
                "    if (qlgl_AlphaFunc != 0 && !qlgl_Compare(qlgl_AlphaFunc, floor(clamp(qlgl_o0.a, 0.0, 1.0) * "
                "255.0 + 0.5), qlgl_AlphaRef)) discard;\n";
        if (dual) glsl += "    qlgl_o0b = qlgl_o0;\n";
        glsl += "}\n";
    }
    r->glsl = std::move(glsl);
    r->ok = true;
    r->messages.clear();
    return true;
}

}  // namespace

// Matches the upper-cased name exactly, so "texcoord3" gives GDECLUSAGE_TEXCOORD with index 3, and
// POSITIONT is not taken for POSITION. An index above 255 does not fit the byte and is refused. On
// false the two outputs are left untouched.
bool SemanticUsage(const std::string& semantic, uint8_t* usage, uint8_t* index) {
    std::string name;
    uint32_t i = 0;
    SplitSemantic(semantic, &name, &i);
    static const std::pair<const char*, uint8_t> kUsages[] = {
        {"POSITION", GDECLUSAGE_POSITION},
        {"SV_POSITION", GDECLUSAGE_POSITION},
        {"BLENDWEIGHT", GDECLUSAGE_BLENDWEIGHT},
        {"BLENDINDICES", GDECLUSAGE_BLENDINDICES},
        {"NORMAL", GDECLUSAGE_NORMAL},
        {"PSIZE", GDECLUSAGE_PSIZE},
        {"TEXCOORD", GDECLUSAGE_TEXCOORD},
        {"TANGENT", GDECLUSAGE_TANGENT},
        {"BINORMAL", GDECLUSAGE_BINORMAL},
        {"TESSFACTOR", GDECLUSAGE_TESSFACTOR},
        {"POSITIONT", GDECLUSAGE_POSITIONT},
        {"COLOR", GDECLUSAGE_COLOR},
        {"FOG", GDECLUSAGE_FOG},
        {"DEPTH", GDECLUSAGE_DEPTH},
        {"SAMPLE", GDECLUSAGE_SAMPLE},
    };
    for (const auto& u : kUsages) {
        if (name == u.first && i < 256) {
            *usage = u.second;
            *index = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

// Outcomes are reported through the Result: either ok with GLSL and constants, or messages with
// both of those empty. The source goes to TranslateSpirv along with the SPIR-V because the
// explicit registers are read from the text.
Result Translate(Stage stage, const char* text, size_t length) {
    Result r;
    if (text == nullptr) {
        Fail(&r, "no shader text");
        return r;
    }
    // The text ends at its first zero byte or at length, whichever comes first, so a caller may
    // count the terminator in the length.
    const void* zero = std::memchr(text, 0, length);
    const std::string source(text, zero != nullptr ? static_cast<const char*>(zero) - text : length);
    if (source.size() > (1u << 24)) {
        Fail(&r, "the shader text is too long");
        return r;
    }
    std::vector<uint32_t> spirv;
    std::string messages;
    if (!ToSpirvIsolated(stage, source, &spirv, &messages)) {
        Fail(&r, messages);
        return r;
    }
    TranslateSpirv(stage, spirv, source, &r);
    return r;
}

}  // namespace hlsl
