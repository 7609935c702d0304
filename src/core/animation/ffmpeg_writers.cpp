// MP4, WebM and GIF through FFmpeg's libraries.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <functional>

#include "animation/animation_writer.h"
#include "animation/ffmpeg_writers.h"

namespace {

std::string FfmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string Failure(const std::string& what, int code) {
  return what + ": " + FfmpegErrorText(code);
}

struct TFormatContextCloser {
  void operator()(AVFormatContext* context) const {
    if (context == nullptr) return;
    if (context->pb != nullptr) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
struct TCodecContextFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct TFrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TScalerFreer {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct TGraphFreer {
  void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using TFormatContext = std::unique_ptr<AVFormatContext, TFormatContextCloser>;
using TCodecContext = std::unique_ptr<AVCodecContext, TCodecContextFreer>;
using TFrame = std::unique_ptr<AVFrame, TFrameFreer>;
using TPacket = std::unique_ptr<AVPacket, TPacketFreer>;
using TScaler = std::unique_ptr<SwsContext, TScalerFreer>;
using TGraph = std::unique_ptr<AVFilterGraph, TGraphFreer>;

// A frame of the given format and size with buffers of its own.
TFrame NewFrame(AVPixelFormat format, int32_t width, int32_t height) {
  TFrame frame(av_frame_alloc());
  if (!frame) return frame;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) frame.reset();
  return frame;
}

// The encoder and the file it writes: the part that a video and a GIF share.
class TEncodedFile {
 public:
  // Opens the container of the name `container` at the path and the encoder `encoder` with the
  // settings `configure` gives it; the message when either fails.
  std::optional<std::string> Open(
      const char* container, const char* encoder, const std::string& path,
      const std::function<void(AVCodecContext&, AVDictionary*&)>& configure) {
    AVFormatContext* format = nullptr;
    // "file:" keeps a name with a colon from being read as another protocol.
    const std::string url = "file:" + path;
    int code = avformat_alloc_output_context2(&format, nullptr, container, url.c_str());
    if (code < 0) return Failure("cannot set up the container", code);
    format_.reset(format);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr) return std::string("the encoder ") + encoder + " is not available";
    context_.reset(avcodec_alloc_context3(codec));
    AVStream* stream = avformat_new_stream(format, nullptr);
    packet_.reset(av_packet_alloc());
    if (!context_ || stream == nullptr || !packet_) return std::string("not enough memory");
    AVDictionary* options = nullptr;
    configure(*context_, options);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    code = avcodec_open2(context_.get(), codec, &options);
    av_dict_free(&options);
    if (code < 0) return Failure(std::string("cannot set up the encoder ") + encoder, code);
    if ((code = avcodec_parameters_from_context(stream->codecpar, context_.get())) < 0)
      return Failure("cannot set up the stream", code);
    stream->time_base = context_->time_base;
    stream->avg_frame_rate = context_->framerate;
    if ((code = avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE)) < 0)
      return Failure("cannot open the file", code);
    if ((code = avformat_write_header(format, nullptr)) < 0)
      return Failure("cannot write the file's header", code);
    stream_ = stream;
    return std::nullopt;
  }

  AVCodecContext& Context() { return *context_; }

  // Encodes the frame (none: the end) and writes every packet the encoder gives.
  std::optional<std::string> Encode(const AVFrame* frame) {
    int code = avcodec_send_frame(context_.get(), frame);
    if (code < 0) return Failure("cannot encode a frame", code);
    for (;;) {
      code = avcodec_receive_packet(context_.get(), packet_.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return std::nullopt;
      if (code < 0) return Failure("cannot encode a frame", code);
      av_packet_rescale_ts(packet_.get(), context_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      code = av_interleaved_write_frame(format_.get(), packet_.get());
      if (code < 0) return Failure("cannot write a frame", code);
    }
  }

  std::optional<std::string> Finish() {
    if (auto error = Encode(nullptr)) return error;
    int code = av_write_trailer(format_.get());
    if (code < 0) return Failure("cannot finish the file", code);
    if ((code = avio_closep(&format_->pb)) < 0) return Failure("cannot close the file", code);
    return std::nullopt;
  }

 private:
  TFormatContext format_;
  TCodecContext context_;
  TPacket packet_;
  AVStream* stream_ = nullptr;
};

// The frame rate as a fraction, for the time base of one frame.
AVRational FrameRate(double framesPerSecond) {
  constexpr int kMostDenominator = 100000;
  return av_d2q(framesPerSecond, kMostDenominator);
}

class TVideoWriter : public TAnimationWriter {
 public:
  std::optional<std::string> Open(TAnimationFormat format, const std::string& path,
                                  const TAnimationSettings& settings) {
    settings_ = settings;
    const bool h264 = format == TAnimationFormat::Mp4;
    const AVPixelFormat pixels =
        settings.chroma == TChroma::Full ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
    codedWidth_ =
        settings.chroma == TChroma::Full ? settings.width : settings.width + settings.width % 2;
    codedHeight_ =
        settings.chroma == TChroma::Full ? settings.height : settings.height + settings.height % 2;
    const std::string crf =
        std::to_string(settings.crf.value_or(h264 ? kDefaultH264Crf : kDefaultVp9Crf));
    const auto configure = [&](AVCodecContext& context, AVDictionary*& options) {
      context.width = codedWidth_;
      context.height = codedHeight_;
      context.pix_fmt = pixels;
      context.framerate = FrameRate(settings.framesPerSecond);
      context.time_base = av_inv_q(context.framerate);
      // The colour conversion below is BT.601's, in the limited range: the file says so.
      context.colorspace = AVCOL_SPC_SMPTE170M;
      context.color_primaries = AVCOL_PRI_SMPTE170M;
      context.color_trc = AVCOL_TRC_SMPTE170M;
      context.color_range = AVCOL_RANGE_MPEG;
      context.thread_count = 0;
      av_dict_set(&options, "crf", crf.c_str(), 0);
      if (h264) {
        // Measured on the turntable at CRF 12: superfast takes 13 to 15% less processor time
        // in all than veryfast and its worst frame keeps 41.0 dB (veryfast 40.2 dB), for a file
        // about 1.7 times as large; on a busy machine the processor time is the wall time.
        av_dict_set(&options, "preset", "superfast", 0);
      } else {
        av_dict_set(&options, "b", "0", 0);  // constant quality, no bit-rate target
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
      }
    };
    if (auto error =
            file_.Open(h264 ? "mp4" : "webm", h264 ? "libx264" : "libvpx-vp9", path, configure))
      return error;
    frame_ = NewFrame(pixels, codedWidth_, codedHeight_);
    scaler_.reset(sws_getContext(codedWidth_, codedHeight_, AV_PIX_FMT_BGR24, codedWidth_,
                                 codedHeight_, pixels, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                 nullptr, nullptr));
    if (!frame_ || !scaler_) return std::string("not enough memory for the colour conversion");
    return std::nullopt;
  }

  std::optional<std::string> AddFrame(const TPixelRows& picture) override {
    TEvenPicture even;
    const TPixelRows* rows = &picture;
    if (codedWidth_ != picture.width || codedHeight_ != picture.height) {
      even = PaddedToEvenSides(picture);
      rows = &even.rows;
    }
    if (av_frame_make_writable(frame_.get()) < 0) return std::string("not enough memory");
    const uint8_t* source[1] = {rows->bits};
    const int stride[1] = {rows->stride};
    sws_scale(scaler_.get(), source, stride, 0, codedHeight_, frame_->data, frame_->linesize);
    frame_->pts = frameCount_++;
    return file_.Encode(frame_.get());
  }

  std::optional<std::string> Finish() override { return file_.Finish(); }

 private:
  TAnimationSettings settings_;
  int32_t codedWidth_ = 0, codedHeight_ = 0;
  TEncodedFile file_;
  TFrame frame_;
  TScaler scaler_;
  int64_t frameCount_ = 0;
};

// A filter graph from buffer sources to one buffer sink, described as FFmpeg's filter language
// describes it.
class TFilterGraph {
 public:
  // The sources are named "in0", "in1", ..., each with its arguments ("video_size=...").
  std::optional<std::string> Open(const std::vector<std::string>& sourceArguments,
                                  const std::string& description) {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_) return std::string("not enough memory");
    graph_->nb_threads = 1;
    AVFilterInOut* outputs = nullptr;
    for (size_t i = 0; i < sourceArguments.size(); ++i) {
      AVFilterContext* source = nullptr;
      const std::string name = "in" + std::to_string(i);
      int code = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), name.c_str(),
                                              sourceArguments[i].c_str(), nullptr, graph_.get());
      if (code < 0) return Failure("cannot set up the palette filters", code);
      sources_.push_back(source);
      AVFilterInOut* output = avfilter_inout_alloc();
      output->name = av_strdup(name.c_str());
      output->filter_ctx = source;
      output->pad_idx = 0;
      output->next = outputs;
      outputs = output;
    }
    int code = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out",
                                            nullptr, nullptr, graph_.get());
    if (code < 0) return Failure("cannot set up the palette filters", code);
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    code = avfilter_graph_parse_ptr(graph_.get(), description.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (code < 0) return Failure("cannot set up the palette filters", code);
    if ((code = avfilter_graph_config(graph_.get(), nullptr)) < 0)
      return Failure("cannot set up the palette filters", code);
    return std::nullopt;
  }

  // Gives the frame (none: the source's end) to a source.
  std::optional<std::string> Push(size_t source, AVFrame* frame) {
    const int code =
        av_buffersrc_add_frame_flags(sources_[source], frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (code < 0) return Failure("cannot filter a frame", code);
    return std::nullopt;
  }
  // The next frame out of the graph; false when it has none yet or no more.
  bool Pull(AVFrame* frame) { return av_buffersink_get_frame(sink_, frame) >= 0; }

 private:
  TGraph graph_;
  std::vector<AVFilterContext*> sources_;
  AVFilterContext* sink_ = nullptr;
};

std::string SourceArguments(int32_t width, int32_t height, AVPixelFormat format) {
  return "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
         ":pix_fmt=" + std::to_string(format) + ":time_base=1/100:pixel_aspect=1/1";
}

// A frame that refers to the picture's rows, without copying them.
TFrame FrameOfPicture(const TPixelRows& picture, int64_t pts) {
  TFrame frame(av_frame_alloc());
  if (!frame) return frame;
  frame->format = AV_PIX_FMT_BGR24;
  frame->width = picture.width;
  frame->height = picture.height;
  frame->data[0] = const_cast<uint8_t*>(picture.bits);
  frame->linesize[0] = picture.stride;
  frame->pts = pts;
  return frame;
}

// The GIF's delay between frames, in its unit of a hundredth of a second; players show a delay
// below 2 as a slow one, so that is the least.
int64_t GifDelay(double framesPerSecond) {
  constexpr int64_t kLeastDelay = 2;
  return std::max<int64_t>(kLeastDelay, std::llround(100.0 / framesPerSecond));
}

// One palette for the whole animation, made by palettegen from a sample of its frames and used
// by paletteuse for every frame. One palette per frame (palettegen's single mode with
// paletteuse's new=1) was measured too: about twice as slow on the turntable (2.0 s against 0.9 s
// with FFmpeg's own filters), for a gain of under 1 dB, since a scene keeps its colours from frame
// to frame. No dithering: the flat shading has few colours, and dithered noise measured worse and
// made the file larger.
class TGifWriter : public TAnimationWriter {
 public:
  std::optional<std::string> Open(const std::string& path, const TAnimationSettings& settings,
                                  std::span<const TPixelRows> sample) {
    delay_ = GifDelay(settings.framesPerSecond);
    const std::string frames = SourceArguments(settings.width, settings.height, AV_PIX_FMT_BGR24);
    TFilterGraph paletteGraph;
    if (auto error = paletteGraph.Open({frames}, "[in0]palettegen=stats_mode=full[out]"))
      return error;
    for (size_t i = 0; i < sample.size(); ++i) {
      TFrame frame = FrameOfPicture(sample[i], static_cast<int64_t>(i));
      if (auto error = paletteGraph.Push(0, frame.get())) return error;
    }
    if (auto error = paletteGraph.Push(0, nullptr)) return error;
    palette_.reset(av_frame_alloc());
    if (!palette_ || !paletteGraph.Pull(palette_.get()))
      return std::string("cannot make the GIF's palette");
    palette_->pts = 0;
    const std::string paletteSource =
        SourceArguments(palette_->width, palette_->height, AVPixelFormat(palette_->format));
    if (auto error = graph_.Open({frames, paletteSource}, "[in0][in1]paletteuse=dither=none[out]"))
      return error;
    if (auto error = graph_.Push(1, palette_.get())) return error;
    if (auto error = graph_.Push(1, nullptr)) return error;
    filtered_.reset(av_frame_alloc());
    if (!filtered_) return std::string("not enough memory");
    const auto configure = [&](AVCodecContext& context, AVDictionary*&) {
      context.width = settings.width;
      context.height = settings.height;
      context.pix_fmt = AV_PIX_FMT_PAL8;
      context.time_base = AVRational{1, 100};
      context.framerate = AVRational{100, static_cast<int>(delay_)};
    };
    return file_.Open("gif", "gif", path, configure);
  }

  std::optional<std::string> AddFrame(const TPixelRows& picture) override {
    TFrame frame = FrameOfPicture(picture, frameCount_ * delay_);
    ++frameCount_;
    if (auto error = graph_.Push(0, frame.get())) return error;
    return EncodeFiltered();
  }

  std::optional<std::string> Finish() override {
    if (auto error = graph_.Push(0, nullptr)) return error;
    if (auto error = EncodeFiltered()) return error;
    return file_.Finish();
  }

 private:
  std::optional<std::string> EncodeFiltered() {
    while (graph_.Pull(filtered_.get())) {
      filtered_->pict_type = AV_PICTURE_TYPE_NONE;
      std::optional<std::string> error = file_.Encode(filtered_.get());
      av_frame_unref(filtered_.get());
      if (error) return error;
    }
    return std::nullopt;
  }

  int64_t delay_ = 0;
  int64_t frameCount_ = 0;
  TFrame palette_, filtered_;
  TFilterGraph graph_;
  TEncodedFile file_;
};

}  // namespace

TOpenedWriter OpenFfmpegWriter(TAnimationFormat format, const std::string& path,
                               const TAnimationSettings& settings,
                               std::span<const TPixelRows> paletteSample) {
  av_log_set_level(AV_LOG_QUIET);  // every failure is told in the program's own words
  if (format == TAnimationFormat::Gif) {
    auto writer = std::make_unique<TGifWriter>();
    if (auto error = writer->Open(path, settings, paletteSample)) return {nullptr, *error};
    return {std::move(writer), {}};
  }
  auto writer = std::make_unique<TVideoWriter>();
  if (auto error = writer->Open(format, path, settings)) return {nullptr, *error};
  return {std::move(writer), {}};
}
