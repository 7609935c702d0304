#include "render/png_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <span>

#include "render/bands.h"
#include "render/picture_writer.h"

namespace {

// The Sub filter on every row with zlib level 4 makes files of the size that adaptive filtering
// at level 6 makes, in about a third of the time (measured on the default picture and the
// 446-segment one).
constexpr uint8_t kSubFilter = 1;
constexpr int kCompressionLevel = 4;
constexpr int kMemoryLevel = 8;
// Negative: raw deflate, whose blocks are joined under one zlib header.
constexpr int kRawWindowBits = -15;
constexpr size_t kWindowBytes = size_t{1} << 15;

// Filtered bytes of each deflate block. By measurement a block of this size makes the files of
// the default scene at full HD and 4K 0.3% and 1.3% larger than one stream would (each block
// ends its codes on a byte boundary and starts its own), half the cost of 64 KB blocks, and a
// full-HD picture still gives every core a few blocks.
constexpr size_t kBlockBytes = size_t{128} << 10;

// The zlib header: deflate with a 32 KB window, and the level class of levels 2 to 5.
constexpr uint16_t ZlibHeader() {
  constexpr uint16_t kMethodAndWindow = 0x78;
  constexpr uint16_t kFastLevels = 1;
  const uint16_t header = static_cast<uint16_t>(kMethodAndWindow << 8 | kFastLevels << 6);
  return static_cast<uint16_t>(header + (31 - header % 31) % 31);  // a multiple of 31
}
static_assert(ZlibHeader() == 0x785E);

// The messages the writer has always given for a picture without pixels and for memory it could
// not have.
constexpr const char* kNoWidthMessage = "invalid image width";
constexpr const char* kNoHeightMessage = "invalid image height";
constexpr const char* kNoMemoryMessage = "out of memory";

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kChunkHead = 8;  // length and type
constexpr size_t kChunkTail = 4;  // the CRC
constexpr size_t kChecksumBytes = 4;

void PutBigEndian(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  out.resize(out.size() + 4);
  PutBigEndian(out.data() + out.size() - 4, value);
}

uint32_t ChunkCrc(const uint8_t* typeAndData, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), typeAndData, static_cast<uInt>(size)));
}

void AppendChunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  AppendBigEndian(out, ChunkCrc(out.data() + typeAt, out.size() - typeAt));
}

std::vector<uint8_t> HeaderChunks(const TPixelRows& pixels) {
  constexpr uint8_t kBitDepth = 8, kTrueColour = 2, kMetre = 1;
  std::vector<uint8_t> header(13, 0);
  PutBigEndian(header.data(), static_cast<uint32_t>(pixels.width));
  PutBigEndian(header.data() + 4, static_cast<uint32_t>(pixels.height));
  header[8] = kBitDepth;
  header[9] = kTrueColour;  // compression, filter and interlace methods 0
  std::vector<uint8_t> density(9, kMetre);
  PutBigEndian(density.data(), kPictureDotsPerMetre);
  PutBigEndian(density.data() + 4, kPictureDotsPerMetre);
  std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "pHYs", density);
  return out;
}

// How the rows are cut: every block but the last has rowsPerBlock rows, and each is deflated
// after dictionaryRows rows before it, which hold the 32 KB it may refer back to.
struct TBlockLayout {
  int32_t height;
  size_t rowSize;  // the filter byte and the row's red, green, blue bytes
  int32_t rowsPerBlock;
  int32_t dictionaryRows;
  int32_t blockCount;
};

TBlockLayout LayoutOf(const TPixelRows& pixels) {
  const size_t rowSize = 1 + 3 * static_cast<size_t>(pixels.width);
  const int32_t rowsPerBlock = PngRowsPerBlock(pixels.width);
  return {pixels.height, rowSize, rowsPerBlock,
          static_cast<int32_t>((kWindowBytes + rowSize - 1) / rowSize),
          (pixels.height + rowsPerBlock - 1) / rowsPerBlock};
}

// A canvas row in red, green, blue order, each byte less the one of the pixel to its left.
void FilterRowSub(const uint8_t* bgr, int32_t width, uint8_t* out) {
  out[0] = kSubFilter;
  uint8_t* rgb = out + 1;
  uint8_t left[3] = {0, 0, 0};
  for (int32_t x = 0; x < width; ++x, bgr += 3, rgb += 3) {
    for (int32_t channel = 0; channel < 3; ++channel) {
      const uint8_t value = bgr[2 - channel];
      rgb[channel] = static_cast<uint8_t>(value - left[channel]);
      left[channel] = value;
    }
  }
}

// One block as an IDAT chunk. The first holds the zlib header; the last ends the stream and
// leaves room for the checksum of the whole stream, which its CRC covers too.
struct TIdatBlock {
  std::vector<uint8_t> chunk;
  uLong adler = 0;  // of the block's filtered bytes
  size_t filteredSize = 0;
  bool failed = false;
};

// A raw deflate stream at the file's level, primed with the bytes before the block.
class TDeflater {
 public:
  explicit TDeflater(std::span<const uint8_t> dictionary) {
    started_ = deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                            Z_DEFAULT_STRATEGY) == Z_OK;
    ready_ = started_ && (dictionary.empty() ||
                          deflateSetDictionary(&stream_, dictionary.data(),
                                               static_cast<uInt>(dictionary.size())) == Z_OK);
  }
  ~TDeflater() {
    if (started_) deflateEnd(&stream_);
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  bool Ready() const { return ready_; }
  z_stream& Stream() { return stream_; }

 private:
  z_stream stream_{};
  bool started_ = false;
  bool ready_ = false;
};

// Deflates `input` after what `chunk` holds, growing it as needed; the last block finishes the
// stream, any other ends on a byte boundary with an empty stored block.
bool DeflateInto(z_stream& stream, std::span<const uint8_t> input, bool last,
                 std::vector<uint8_t>& chunk) {
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  size_t produced = chunk.size();
  chunk.resize(produced + deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
  stream.next_in = const_cast<uint8_t*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  for (;;) {
    stream.next_out = chunk.data() + produced;
    stream.avail_out = static_cast<uInt>(chunk.size() - produced);
    const int result = deflate(&stream, flush);
    produced = chunk.size() - stream.avail_out;
    if (result == Z_STREAM_ERROR) return false;
    if (last ? result == Z_STREAM_END : stream.avail_out != 0) break;
    chunk.resize(chunk.size() * 2);
  }
  chunk.resize(produced);
  return true;
}

void DeflateBlock(const TPixelRows& pixels, const TBlockLayout& layout, int32_t block,
                  TIdatBlock& out) {
  const int32_t first = block * layout.rowsPerBlock;
  const int32_t end = std::min(layout.height, first + layout.rowsPerBlock);
  const int32_t dictionaryFirst = std::max(0, first - layout.dictionaryRows);
  std::vector<uint8_t> filtered(static_cast<size_t>(end - dictionaryFirst) * layout.rowSize);
  for (int32_t row = dictionaryFirst; row < end; ++row) {
    FilterRowSub(pixels.bits + static_cast<size_t>(row) * static_cast<size_t>(pixels.stride),
                 pixels.width,
                 filtered.data() + static_cast<size_t>(row - dictionaryFirst) * layout.rowSize);
  }
  const size_t before = static_cast<size_t>(first - dictionaryFirst) * layout.rowSize;
  const std::span<const uint8_t> own(filtered.data() + before, filtered.size() - before);
  const size_t dictionarySize = std::min(before, kWindowBytes);
  TDeflater deflater({filtered.data() + before - dictionarySize, dictionarySize});
  const bool last = block == layout.blockCount - 1;
  out.chunk.assign({0, 0, 0, 0, 'I', 'D', 'A', 'T'});
  if (block == 0) out.chunk.insert(out.chunk.end(), {ZlibHeader() >> 8, ZlibHeader() & 0xFF});
  out.failed = !deflater.Ready() || !DeflateInto(deflater.Stream(), own, last, out.chunk);
  if (out.failed) return;
  out.adler = adler32(adler32(0, nullptr, 0), own.data(), static_cast<uInt>(own.size()));
  out.filteredSize = own.size();
  const size_t dataSize = out.chunk.size() - kChunkHead + (last ? kChecksumBytes : 0);
  PutBigEndian(out.chunk.data(), static_cast<uint32_t>(dataSize));
  if (!last) AppendBigEndian(out.chunk, ChunkCrc(out.chunk.data() + 4, out.chunk.size() - 4));
}

// The stream's checksum, of every block's filtered bytes in order, closes the last chunk.
void CloseLastChunk(std::vector<TIdatBlock>& blocks) {
  uLong adler = adler32(0, nullptr, 0);
  for (const TIdatBlock& block : blocks)
    adler = adler32_combine(adler, block.adler, static_cast<z_off_t>(block.filteredSize));
  std::vector<uint8_t>& chunk = blocks.back().chunk;
  AppendBigEndian(chunk, static_cast<uint32_t>(adler));
  AppendBigEndian(chunk, ChunkCrc(chunk.data() + 4, chunk.size() - 4));
}

}  // namespace

int32_t PngRowsPerBlock(int32_t width) {
  const size_t rowSize = 1 + 3 * static_cast<size_t>(std::max(width, 0));
  return static_cast<int32_t>(std::max<size_t>(1, (kBlockBytes + rowSize - 1) / rowSize));
}

std::optional<std::string> EncodePng(const TPixelRows& pixels, const TBandRunner& bands,
                                     std::vector<uint8_t>& file) {
  if (pixels.width <= 0) return kNoWidthMessage;
  if (pixels.height <= 0) return kNoHeightMessage;
  const TBlockLayout layout = LayoutOf(pixels);
  std::vector<TIdatBlock> blocks(static_cast<size_t>(layout.blockCount));
  ForEachBandOf(bands, 0, layout.blockCount, 1, [&](int32_t begin, int32_t end) {
    for (int32_t block = begin; block < end; ++block)
      DeflateBlock(pixels, layout, block, blocks[static_cast<size_t>(block)]);
  });
  if (std::any_of(blocks.begin(), blocks.end(), [](const TIdatBlock& b) { return b.failed; }))
    return kNoMemoryMessage;
  CloseLastChunk(blocks);
  file = HeaderChunks(pixels);
  size_t size = file.size() + kChunkHead + kChunkTail;
  for (const TIdatBlock& block : blocks) size += block.chunk.size();
  file.reserve(size);
  for (const TIdatBlock& block : blocks)
    file.insert(file.end(), block.chunk.begin(), block.chunk.end());
  AppendChunk(file, "IEND", {});
  return std::nullopt;
}
