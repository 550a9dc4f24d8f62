/*
 * Checks the encoder and decoder against outside programs, against a reference script and against
 * hand-made texts whose exact result is written out. The fixture's tests work in the home folder
 * of their own world, which the engines see as drive c:. Write puts input there by host path,
 * Encode and Decode pass the same relative path on as a Windows path, and the results are read
 * back through Host. Questions about taken names are answered from scripted_, so an answer has to
 * be queued before the run that asks. The last test needs no world and calls the line and header
 * functions directly.
 */
#include "tools/decodefile.h"
#include "tools/encodefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scripted_answers.h"
#include "testworld.h"
#include "toolrun.h"
#include "tools/tooldata.h"

namespace fs = std::filesystem;

namespace {

using tooltest::RandomText;
using tooltest::ReadAll;

// Adds scripted answers to the world, so that a run which finds its output name taken gets its
// reply without a user.
class CodecTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        kvtest::WorldTest::SetUp();
        scripted_.emplace();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the answers go while the world still stands, because the world's
        // end resets the process-wide state.
        scripted_.reset();
        kvtest::WorldTest::TearDown();
    }

    // Every path in these tests is relative to the home folder, so the same text serves for Host
    // and for Win.
    fs::path Host(const std::string& rel) const { return fs::path(world_->Home()) / rel; }
    std::string HostText(const std::string& rel) const { return Host(rel).string(); }
    static std::string Win(std::string rel)
    {
        for (char& c : rel)
            if (c == '/')
                c = '\\';
        return "c:\\" + rel;
    }
    void Write(const std::string& rel, const std::string& bytes)
    {
        fs::create_directories(Host(rel).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before an engine opens it. An existing file is replaced.
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }

    // The default for lines is the largest 32-bit value, so the output stays in one file unless a
    // test asks for parts.
    EncodeResult Encode(const std::string& input, const std::string& target, TEncodeType type,
                        std::int32_t lines = 2147483647)
    {
        fs::create_directories(Host(target));
        TEncode encode;
        encode.InputName = Win(input);
        encode.OutputPath = Win(target);
        encode.EncodeType = type;
        encode.LinesPerFile = lines;
        EngineRun run;
        return encode.Execute(run);
    }

    // The written names are handed over whatever the result is, so a test can also see what a
    // failed run left. They are relative to the target folder.
    DecodeResult Decode(const std::string& input, const std::string& target, std::vector<std::string>* written = nullptr)
    {
        fs::create_directories(Host(target));
        TDecode decode;
        decode.InputName = Win(input);
        decode.OutputPath = Win(target);
        EngineRun run;
        const DecodeResult r = decode.Execute(run);
        if (written)
            *written = decode.Written;
        return r;
    }

    // The reference encoders written in Python from the formats' descriptions.
    void Reference(const std::string& kind, const std::string& input, const std::string& output, const std::string& name)
    {
        // ToolOutput leaves the status alone if the command cannot be started, so -1 makes that
        // count as a failure too.
        int status = -1;
        // The paths and the name stand in single quotes for the shell, so blanks are fine but a
        // single quote in a name would break the command.
        kvtest::ToolOutput("python3 '" KV_TEST_DATA "/../tools/data/reference_codecs.py' " + kind + " '" +
                               HostText(input) + "' '" + HostText(output) + "' '" + name + "'",
                           &status);
        ASSERT_EQ(status, 0);
    }

    // Optional, so that it can be built after the world and destroyed before it.
    std::optional<kvtest::ScriptedAnswers> scripted_;
};

} // namespace

// Our UUE through uudecode, uuencode's through ours, and our sum line against sum -r.
TEST_F(CodecTest, UueAgreesWithSharutilsAndSum)
{
    // A full UUE line holds 45 bytes: 45 gives exactly one line, 4500 exactly a hundred, and 10007
    // ends in a short line of 17 bytes. 0 and 1 are the empty file and the shortest.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{45}, std::size_t{4500}, std::size_t{10007}}) {
        SCOPED_TRACE(size);
        const std::string dir = "u" + std::to_string(size);
        // The seed follows from the size, so each size has its own data and a failure can be
        // repeated.
        const std::string data = RandomText(size, static_cast<unsigned>(size) + 1);
        Write(dir + "/data.bin", data);
        ASSERT_EQ(Encode(dir + "/data.bin", dir + "/enc", TEncodeType::UuEncode), EncodeResult::Done);
        const std::string h = HostText(dir);
        int status = -1;
        // The -o option sets the output name, so this checks the encoded data and not the name in
        // the begin line.
        kvtest::ToolOutput("cd '" + h + "' && uudecode -o back.bin enc/data.uue 2>&1", &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(ReadAll(Host(dir + "/back.bin")) == data);
        // The sum line holds what sum -r prints first, and the size.
        const std::string sum = kvtest::ToolLine("sum -r '" + h + "/data.bin' | awk '{print $1+0}'");
        // sum pads its number with zeros, which the awk step removes: 00123 is looked for as 123.
        EXPECT_NE(ReadAll(Host(dir + "/enc/data.uue")).find("sum -r/size " + sum + "/" + std::to_string(size) + "\r\n"),
                  std::string::npos);
        // uuencode's output decoded by ours.
        kvtest::ToolOutput("cd '" + h + "' && uuencode data.bin theirs.bin > theirs.uue");
        EXPECT_EQ(Decode(dir + "/theirs.uue", dir + "/dec"), size == 0 ? DecodeResult::Done : DecodeResult::Done);
        // Here the name does come from the text: theirs.bin is what uuencode was told to put in
        // its begin line.
        EXPECT_TRUE(ReadAll(Host(dir + "/dec/theirs.bin")) == data);
        // Our own output back through ours, its sum checked.
        EXPECT_EQ(Decode(dir + "/enc/data.uue", dir + "/own"), DecodeResult::Done);
        EXPECT_TRUE(ReadAll(Host(dir + "/own/data.bin")) == data);
    }
}

// MIME: our body through base64 -d, and base64's output in a mail through ours.
TEST_F(CodecTest, MimeAgreesWithBase64)
{
    const std::string data = RandomText(3000, 7);
    Write("m/pic.jpg", data);
    ASSERT_EQ(Encode("m/pic.jpg", "m/enc", TEncodeType::MimeEncode), EncodeResult::Done);
    const std::string encoded = ReadAll(Host("m/enc/pic.b64"));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(encoded.rfind("MIME-Version: 1.0\r\nContent-Type: application/octet-stream; name=\"pic.jpg\"\r\n", 0), 0u);
    const std::string h = HostText("m");
    int status = -1;
    // sed keeps everything from the first empty line on, which drops the headers, and tr removes
    // the CRs that base64 would reject.
    kvtest::ToolOutput("cd '" + h + "' && sed -n '/^\\r$/,$p' enc/pic.b64 | tr -d '\\r' | base64 -d > back.jpg", &status);
    EXPECT_TRUE(ReadAll(Host("m/back.jpg")) == data);
    EXPECT_EQ(Decode("m/enc/pic.b64", "m/own"), DecodeResult::Done);
    EXPECT_TRUE(ReadAll(Host("m/own/pic.jpg")) == data);
    // A multipart mail with base64's lines and a quoted-printable text part.
    kvtest::ToolOutput("cd '" + h + "' && { printf 'From: a\\nMIME-Version: 1.0\\nContent-Type: multipart/mixed; "
                       "boundary=\"XyZ\"\\n\\n--XyZ\\nContent-Type: text/plain\\nContent-Transfer-Encoding: "
                       "quoted-printable\\n\\nCaf=C3=A9 =\\nau lait\\n--XyZ\\nContent-Type: image/jpeg; "
                       "name=\"theirs.jpg\"\\nContent-Transfer-Encoding: base64\\n\\n'; base64 -w 76 pic.jpg; "
                       "printf -- '--XyZ--\\n'; } > mail.eml");
    // The text part has no name of its own, so the name the decoder gave it is taken from this
    // list, where it comes first as it does in the mail.
    std::vector<std::string> written;
    EXPECT_EQ(Decode("m/mail.eml", "m/mail", &written), DecodeResult::Done);
    EXPECT_TRUE(ReadAll(Host("m/mail/theirs.jpg")) == data);
    ASSERT_EQ(written.size(), 2u);
    // The soft break joins the two lines, the UTF-8 bytes stay as they are, and the LF of the mail
    // becomes CR LF in the text file.
    EXPECT_EQ(ReadAll(Host("m/mail/" + written[0])), "Caf\xC3\xA9 au lait\r\n");
}

// XXE, yEnc and BinHex against the reference encoders; our XXE back through ours.
TEST_F(CodecTest, XxeYencAndBinHexAgreeWithTheReferences)
{
    // The tail is aimed at BinHex, which shortens runs: 300 equal bytes are more than the 255 one
    // count can hold, and 0x90 is its run marker, which has to be escaped when it is data.
    std::string data = RandomText(5000, 11) + std::string(300, 'A') + std::string(3, '\x90');
    Write("r/data.bin", data);
    const std::pair<const char*, DecodeResult> cases[] = {
        {"xxe", DecodeResult::Done}, {"yenc", DecodeResult::Done}, {"yenc3", DecodeResult::Done},
        {"yencbad", DecodeResult::ChecksumError}, {"hqx", DecodeResult::Done}};
    for (const auto& [kind, expected] : cases) {
        SCOPED_TRACE(kind);
        // Each kind has its own file name and folder, so no decoding finds a name taken by an
        // earlier one.
        Reference(kind, "r/data.bin", std::string("r/") + kind + ".txt", std::string("out_") + kind + ".bin");
        EXPECT_EQ(Decode(std::string("r/") + kind + ".txt", std::string("r/") + kind), expected);
        // The damaged yEnc text is judged by its result alone.
        if (expected == DecodeResult::Done)
            EXPECT_TRUE(ReadAll(Host(std::string("r/") + kind + "/out_" + kind + ".bin")) == data);
    }
    ASSERT_EQ(Encode("r/data.bin", "r/ownxxe", TEncodeType::XxEncode), EncodeResult::Done);
    EXPECT_EQ(Decode("r/ownxxe/data.xxe", "r/ownxxe/back"), DecodeResult::Done);
    EXPECT_TRUE(ReadAll(Host("r/ownxxe/back/data.bin")) == data);
}

// Parts in numbered files: UUE, XXE and MIME message/partial; a missing part is reported.
TEST_F(CodecTest, NumberedPartsAreFollowedAndAMissingOneIsReported)
{
    // At 45 bytes a line, 4000 bytes make 89 UUE lines, so a limit of 50 lines a file needs a
    // second file.
    const std::string data = RandomText(4000, 3);
    Write("p/report.doc", data);
    const std::tuple<TEncodeType, const char*, const char*> kinds[] = {
        {TEncodeType::UuEncode, "report1.uue", "report2.uue"},
        {TEncodeType::XxEncode, "report1.xxe", "report2.xxe"},
        {TEncodeType::MimeEncode, "report1.b64", "report2.b64"}};
    for (const auto& [type, first, second] : kinds) {
        SCOPED_TRACE(first);
        // Without this the next kind would find report.doc from the one before: its name would be
        // taken, and an old copy could pass for a new result.
        fs::remove_all(Host("p/enc"));
        fs::remove_all(Host("p/dec"));
        ASSERT_EQ(Encode("p/report.doc", "p/enc", type, 50), EncodeResult::Done);
        EXPECT_TRUE(fs::exists(Host(std::string("p/enc/") + second)));
        // Only the first part is named; the decoder has to find the second one beside it.
        EXPECT_EQ(Decode(std::string("p/enc/") + first, "p/dec"), DecodeResult::Done);
        EXPECT_TRUE(ReadAll(Host("p/dec/report.doc")) == data);
        fs::remove(Host(std::string("p/enc/") + second));
        // The file from the complete run must go, or the next run would stop to ask about the
        // taken name.
        fs::remove_all(Host("p/dec"));
        EXPECT_EQ(Decode(std::string("p/enc/") + first, "p/dec"), DecodeResult::PartMissing);
    }
    // 8.3 names keep eight characters with the counter at their end.
    EXPECT_EQ(TEncode::FirstOutputName("document.doc", TEncodeType::UuEncode, 12), "docume01.uue");
    // Twelve parts need two digits, which leaves six characters for the name: document is cut to
    // docume, while report just fits.
    EXPECT_EQ(TEncode::FirstOutputName("report.doc", TEncodeType::UuEncode, 12), "report01.uue");
    EXPECT_EQ(TEncode::FirstOutputName("abcdefg.doc", TEncodeType::UuEncode, 10), "abcdef01.uue");
    // A name longer than eight characters is not cut, and three parts need only one digit.
    EXPECT_EQ(TEncode::FirstOutputName("longername.txt", TEncodeType::MimeEncode, 3), "longername1.b64");
}

// Blanks in base64 decode but are reported; a text without anything encoded writes nothing.
TEST_F(CodecTest, IllegalCharactersAndNothingEncoded)
{
    Write("i/blanks.eml", "Content-Type: application/octet-stream; name=\"x.bin\"\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\naGVs bG8=\r\n\r\n");
    // The blank is skipped and the groups on both sides still decode, so the file is complete even
    // though the result is not Done.
    EXPECT_EQ(Decode("i/blanks.eml", "i/out"), DecodeResult::IllegalCharacters);
    EXPECT_EQ(ReadAll(Host("i/out/x.bin")), "hello");
    // The last line starts with the word that opens a UUE block, but in ordinary prose, and must
    // not be taken for one.
    Write("i/plain.txt", "Dear reader,\r\nnothing here is encoded.\r\nBegin the day.\r\n");
    EXPECT_EQ(Decode("i/plain.txt", "i/none"), DecodeResult::NothingDecoded);
    // Decode makes the target folder before it runs, so the folder exists here even when nothing
    // was written.
    EXPECT_TRUE(fs::is_empty(Host("i/none")));
}

// Names from the text never leave the target folder, and a link at the output name is replaced,
// never written through.
TEST_F(CodecTest, HostileNamesStayInTheTarget)
{
    // Each pair is a text and the name its file must get. Folders and drives are cut off, leaving
    // the last part; the two names given as encoded words leave nothing usable, so a generated
    // name takes their place. In the UUE lines # stands for a length of 3, so the characters after
    // the first four are ignored.
    const std::pair<std::string, std::string> cases[] = {
        {"begin 644 ../x\r\n#:&5L;&\\`\r\n`\r\nend\r\n", "x"},
        {"begin 644 /abs\r\n#:&5L;&\\`\r\n`\r\nend\r\n", "abs"},
        {"begin 644 C:x\r\n#:&5L;&\\`\r\n`\r\nend\r\n", "x"},
        {"Content-Type: text/plain; name=\"=?utf-8?Q?=2E=2E?=\"\r\n\r\nhel\r\n--\r\n", "mime000.txt"},
        {"Content-Type: text/plain; name=\"=?utf-8?B?Li4vLi4=?=\"\r\n\r\nhel\r\n", "mime000.txt"},
        {"=ybegin line=128 size=3 name=..\\..\\y\r\n\x92\x8f\x96\r\n=yend size=3\r\n", "y"},
    };
    int n = 0;
    for (const auto& [text, landed] : cases) {
        SCOPED_TRACE(text);
        // A folder for each case, because several cases land on the same name.
        const std::string dir = "h" + std::to_string(n++);
        Write(dir + "/in/mail.txt", text);
        std::vector<std::string> written;
        Decode(dir + "/in/mail.txt", dir + "/in/out", &written);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], landed);
        EXPECT_TRUE(fs::exists(Host(dir + "/in/out/" + landed)));
        // The folder holds mail.txt and out and nothing else; a file that had climbed one level up
        // would be a third entry.
        EXPECT_EQ(std::distance(fs::directory_iterator(Host(dir + "/in")), fs::directory_iterator()), 2);
        // The home folder is drive c:, where a name such as C:x could otherwise end up.
        EXPECT_FALSE(fs::exists(Host("x")));
        EXPECT_FALSE(fs::exists(Host("y")));
    }
    // A BinHex name with ":" and "/".
    Write("bh/data.bin", "binhex data");
    Reference("hqx", "bh/data.bin", "bh/mail.hqx", "a:b/c");
    std::vector<std::string> written;
    EXPECT_EQ(Decode("bh/mail.hqx", "bh/out", &written), DecodeResult::Done);
    ASSERT_EQ(written.size(), 1u);
    // Only what follows the slash remains, so the colon before it goes as well.
    EXPECT_EQ(written[0], "c");
    // The link: replaced by the decoded file; the file it points to keeps its bytes.
    Write("outside.txt", "keep");
    Write("ln/mail.uue", "begin 644 link.bin\r\n#:&5L;&\\`\r\n`\r\nend\r\n");
    fs::create_directories(Host("ln/out"));
    fs::create_symlink(Host("outside.txt"), Host("ln/out/link.bin"));
    // The link already holds the name, so the decoder asks before it writes, and this is the
    // answer.
    scripted_->overwrite.push_back(OverwriteAnswer::Overwrite);
    EXPECT_EQ(Decode("ln/mail.uue", "ln/out"), DecodeResult::Done);
    // Had the data gone through the link, this file would now hold hel.
    EXPECT_EQ(ReadAll(Host("outside.txt")), "keep");
    EXPECT_FALSE(fs::is_symlink(Host("ln/out/link.bin")));
    EXPECT_EQ(ReadAll(Host("ln/out/link.bin")), "hel");
}

// Hand-made texts for the rules of the line machine, each with the file it leaves.
TEST_F(CodecTest, TheLineMachineRules)
{
    // A null file means that the target folder must stay empty; bytes is then not looked at.
    struct Case {
        const char* what;
        std::string text;
        DecodeResult result;
        const char* file;
        std::string bytes;
    };
    // In the UUE texts # means three bytes, so each such line gives hel. In the invalid pair =ZZ
    // only the equals sign is dropped. yEnc adds 42 to each byte, so 0x92, which is 146, gives
    // 104, the letter h.
    const Case cases[] = {
        {"a blank line pauses a UUE block; the same length character resumes it",
         "begin 644 r.bin\r\n#:&5L\r\n\r\n#:&5L\r\n`\r\nend\r\n", DecodeResult::Done, "r.bin", "helhel"},
        {"a sum line that differs is a checksum error", "begin 644 s.bin\r\n#:&5L\r\n`\r\nend\r\nsum -r/size 1/3\r\n",
         DecodeResult::ChecksumError, "s.bin", "hel"},
        {"lone CR and LF CR end lines too", "begin 644 t.bin\r#:&5L\n\r`\nend\n", DecodeResult::Done, "t.bin", "hel"},
        {"quoted-printable with a soft break and an invalid pair",
         "Content-Type: text/plain; name=\"q.txt\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=3Db=\r\nc=ZZ  \r\n",
         DecodeResult::Done, "q.txt", "a=bcZZ\r\n"},
        {"quoted-printable blanks that were encoded are data; only plain trailing ones are padding",
         "Content-Type: text/plain; name=\"b.txt\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
         "keep two blanks =20=20\r\nplain tail \t \r\none=20 \r\nsoft =  \r\nend=09\r\n",
         DecodeResult::Done, "b.txt", "keep two blanks   \r\nplain tail\r\none \r\nsoft end\t\r\n"},
        {"a message/partial piece out of order is a missing part",
         "Content-Type: message/partial; id=\"x\"; number=2; total=2\r\n\r\naGVs\r\n", DecodeResult::PartMissing, nullptr, ""},
        {"a yEnc escape at the line end ends the line",
         "=ybegin line=128 size=2 name=e.bin\r\n\x92\x93=\r\n=yend size=2\r\n", DecodeResult::Done, "e.bin", "hi"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = "lm" + std::to_string(n++);
        Write(dir + "/in.txt", c.text);
        std::vector<std::string> written;
        EXPECT_EQ(Decode(dir + "/in.txt", dir + "/out", &written), c.result);
        if (c.file != nullptr) {
            // The whole list is compared, so a second file would fail the case too.
            ASSERT_EQ(written, std::vector<std::string>{c.file});
            EXPECT_EQ(ReadAll(Host(dir + "/out/" + c.file)), c.bytes);
        } else {
            EXPECT_TRUE(fs::is_empty(Host(dir + "/out")));
        }
    }
}

// A decoded file whose name is taken may get another name from the user; the old file stays.
TEST_F(CodecTest, ATakenNameMayBeChangedByTheUser)
{
    Write("rn/mail.uue", "begin 644 r.bin\r\n#:&5L\r\n`\r\nend\r\n");
    Write("rn/out/r.bin", "old");
    // A rename uses one entry from each queue: the choice first, then the new name.
    scripted_->overwrite.push_back(OverwriteAnswer::Rename);
    scripted_->newNames.push_back("r2.bin");
    std::vector<std::string> written;
    EXPECT_EQ(Decode("rn/mail.uue", "rn/out", &written), DecodeResult::Done);
    // The list reports the name the user gave, not the one in the text.
    EXPECT_EQ(written, std::vector<std::string>{"r2.bin"});
    EXPECT_EQ(ReadAll(Host("rn/out/r.bin")), "old");
    EXPECT_EQ(ReadAll(Host("rn/out/r2.bin")), "hel");
    // The encoder's output likewise.
    Write("rn/note.txt", "note");
    // This is the name the encoder would pick for note.txt, taken in advance so that it has to
    // ask.
    Write("rn/enc/note.uue", "old");
    scripted_->overwrite.push_back(OverwriteAnswer::Rename);
    scripted_->newNames.push_back("other.uue");
    EXPECT_EQ(Encode("rn/note.txt", "rn/enc", TEncodeType::UuEncode), EncodeResult::Done);
    EXPECT_EQ(ReadAll(Host("rn/enc/note.uue")), "old");
    // The begin line keeps the name of the input; the new name applies only to the file that holds
    // the text.
    EXPECT_EQ(ReadAll(Host("rn/enc/other.uue")).rfind("begin 644 note.txt\r\n", 0), 0u);
}

// The small codec pieces.
TEST(CodecPieces, LinesSumsAndEncodedWords)
{
    const BYTE hello[] = {'h', 'e', 'l'};
    // The first character is the length plus 32, so 3 gives #. The three bytes split into the
    // six-bit values 26, 6, 21 and 44, and adding 32 to each gives the four characters that
    // follow.
    EXPECT_EQ(UuLine(hello, 3, false), "#:&5L");
    // Zero is written as a backquote in UUE, not as a blank that could get lost at a line end; XXE
    // has + for it.
    EXPECT_EQ(UuLine(hello, 0, false), "`");
    EXPECT_EQ(UuLine(hello, 0, true), "+");
    EXPECT_EQ(Base64Line(hello, 3), "aGVs");
    // One byte fills two characters, 26 as a and 0 as A, and two signs pad the group to four.
    EXPECT_EQ(Base64Line(hello, 1), "aA==");
    // An underscore stands for a blank in this form. E9 stays the single byte it is in its
    // character set, with no conversion to UTF-8.
    EXPECT_EQ(DecodeEncodedWords("=?iso-8859-1?Q?Caf=E9_au_lait?=.txt"), "Caf\xE9 au lait.txt");
    // The blank between two encoded words is dropped, so the one in the result was encoded inside
    // a word.
    EXPECT_EQ(DecodeEncodedWords("=?utf-8?B?aGVsbG8=?= =?utf-8?B?IHdvcmxk?="), "hello world");
    // An encoded word without an end is cut off together with everything after it.
    EXPECT_EQ(DecodeEncodedWords("a=?broken"), "a");
    // The name is matched in either case and the quotes keep the blank in the value; without
    // quotes, as in the next check, the value ends at the semicolon. The dash would show that the
    // parameter was not found.
    EXPECT_EQ(HeaderParameter("Content-Type: x; NAME=\"a b\"; y", "name=").value_or("-"), "a b");
    EXPECT_EQ(HeaderParameter("Content-Type: x; name=ab;c", "NAME=").value_or("-"), "ab");
}
