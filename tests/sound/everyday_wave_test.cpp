// Wave files as everyday tools write them, made at test time: each plays, and what the
// device is given is the file's sound as a reference decoder (ffmpeg) reads it.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "sound_fixture.h"

namespace vek::testing {
namespace {

class EverydayWaveTest : public SoundFixture {};

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writers to a pipe (sizes left at 0xFFFFFFFF or just under 2^31), in the sample formats
// they offer, and a file with extra chunks.
TEST_F(EverydayWaveTest, PipedAndTaggedFilesPlayAsTheyDecode) {
  if (!Have("ffmpeg") || !Have("sox")) GTEST_SKIP() << "ffmpeg or sox is not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("vek-everyday-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  ASSERT_EQ(std::system(
                ("sox -n -r 22050 -c 2 -b 16 " + d + "/src.wav synth 0.4 sine 300 sine 500 vol 0.5").c_str()),
            0);
  struct Case {
    const char* name;
    std::string make;   // the shell command that writes out.wav from src.wav
    const char* codec;  // the raw sample format the reference decoding gives, as in the file
    std::size_t sample_bytes;
  } cases[] = {
      {"ffmpeg, 16-bit, to a pipe", "ffmpeg -v error -i src.wav -f wav pipe:1 | cat > out.wav", "s16le", 2},
      {"ffmpeg, float, to a pipe", "ffmpeg -v error -i src.wav -c:a pcm_f32le -f wav pipe:1 | cat > out.wav",
       "f32le", 4},
      {"ffmpeg, 24-bit, to a pipe", "ffmpeg -v error -i src.wav -c:a pcm_s24le -f wav pipe:1 | cat > out.wav",
       "s24le", 3},
      {"sox, length unknown, to a pipe",
       "sox src.wav -t raw - | sox -t raw -r 22050 -c 2 -b 16 -e signed - -t wav - | cat > out.wav", "s16le",
       2},
      {"ffmpeg, with a title", "ffmpeg -v error -i src.wav -metadata title=tune -y out.wav", "s16le", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in_dir = "cd " + d + " && ";
    ASSERT_EQ(std::system((in_dir + "rm -f out.wav ref.raw && (" + c.make + ")").c_str()), 0);
    ASSERT_EQ(std::system(
                  (in_dir + "ffmpeg -v error -i out.wav -f " + c.codec + " -c:a pcm_" + c.codec + " ref.raw")
                      .c_str()),
              0);
    SoundCard& card = InstallSoundCard();
    const MCIDEVICEID id = Open(dir / "out.wav");
    ASSERT_NE(id, 0u);
    ASSERT_EQ(Play(id), 0u);
    card.FinishPlay();
    EXPECT_EQ(Notifications(), (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    const Bytes reference = ReadAll(dir / "ref.raw");
    EXPECT_EQ(reference.size(), 22050u * 4 / 10 * 2 * c.sample_bytes);  // 0.4 s of stereo
    EXPECT_EQ(card.Played(), reference);
    EXPECT_EQ(Close(id), 0u);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vek::testing
