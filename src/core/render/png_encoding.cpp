#include "render/png_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <span>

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

// A raw deflate stream at the file's level. A thread keeps one for all its blocks: a reset
// stream deflates as a new one does, without taking and zeroing its tables again.
class TDeflater {
 public:
  TDeflater() {
    started_ = deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                            Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~TDeflater() {
    if (started_) deflateEnd(&stream_);
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  // A fresh stream primed with the bytes before the block; false when zlib refuses.
  bool Restart(std::span<const uint8_t> dictionary) {
    return started_ && deflateReset(&stream_) == Z_OK &&
           (dictionary.empty() ||
            deflateSetDictionary(&stream_, dictionary.data(),
                                 static_cast<uInt>(dictionary.size())) == Z_OK);
  }
  z_stream& Stream() { return stream_; }

 private:
  z_stream stream_{};
  bool started_ = false;
};

// What a thread reuses from block to block: its stream, the filtered rows and the deflated
// bytes, so that only its first block touches new pages.
struct TBlockWorkspace {
  TDeflater deflater;
  std::vector<uint8_t> filtered;
  std::vector<uint8_t> deflated;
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

// The block's rows and the dictionary rows before it, filtered into the workspace; returns
// how many of its bytes come before the block's own.
size_t FilterBlockRows(const TPixelRows& pixels, const TBlockLayout& layout, int32_t first,
                       int32_t end, std::vector<uint8_t>& filtered) {
  const int32_t dictionaryFirst = std::max(0, first - layout.dictionaryRows);
  filtered.resize(static_cast<size_t>(end - dictionaryFirst) * layout.rowSize);
  for (int32_t row = dictionaryFirst; row < end; ++row) {
    FilterRowSub(pixels.bits + static_cast<size_t>(row) * static_cast<size_t>(pixels.stride),
                 pixels.width,
                 filtered.data() + static_cast<size_t>(row - dictionaryFirst) * layout.rowSize);
  }
  return static_cast<size_t>(first - dictionaryFirst) * layout.rowSize;
}

void DeflateBlock(const TPixelRows& pixels, const TBlockLayout& layout, int32_t block,
                  TBlockWorkspace& workspace, TIdatBlock& out) {
  const int32_t first = block * layout.rowsPerBlock;
  const int32_t end = std::min(layout.height, first + layout.rowsPerBlock);
  std::vector<uint8_t>& filtered = workspace.filtered;
  const size_t before = FilterBlockRows(pixels, layout, first, end, filtered);
  const std::span<const uint8_t> own(filtered.data() + before, filtered.size() - before);
  const size_t dictionarySize = std::min(before, kWindowBytes);
  const bool last = block == layout.blockCount - 1;
  std::vector<uint8_t>& chunk = workspace.deflated;
  chunk.assign({0, 0, 0, 0, 'I', 'D', 'A', 'T'});
  if (block == 0) chunk.insert(chunk.end(), {ZlibHeader() >> 8, ZlibHeader() & 0xFF});
  out.failed =
      !workspace.deflater.Restart({filtered.data() + before - dictionarySize, dictionarySize}) ||
      !DeflateInto(workspace.deflater.Stream(), own, last, chunk);
  if (out.failed) return;
  out.adler = adler32(adler32(0, nullptr, 0), own.data(), static_cast<uInt>(own.size()));
  out.filteredSize = own.size();
  const size_t dataSize = chunk.size() - kChunkHead + (last ? kChecksumBytes : 0);
  PutBigEndian(chunk.data(), static_cast<uint32_t>(dataSize));
  if (!last) AppendBigEndian(chunk, ChunkCrc(chunk.data() + 4, chunk.size() - 4));
  out.chunk.assign(chunk.begin(), chunk.end());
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
  // Each thread takes the next block left, with its own workspace.
  std::atomic<int32_t> next{0};
  bands.ForEachBand(std::min(bands.ThreadCount(), layout.blockCount), [&](int32_t) {
    TBlockWorkspace workspace;
    for (int32_t block; (block = next.fetch_add(1, std::memory_order_relaxed)) < layout.blockCount;)
      DeflateBlock(pixels, layout, block, workspace, blocks[static_cast<size_t>(block)]);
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
