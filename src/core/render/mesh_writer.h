// The sampled surface as a mesh of triangles, and its files: OBJ, binary STL and binary PLY, each
// written through the safe file writer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "render/picture_format.h"
#include "render/quads.h"

enum class TMeshFormat { Obj, Stl, Ply };

// Every format a mesh is written in, the default first.
inline constexpr std::array<TMeshFormat, 3> kMeshFormats{TMeshFormat::Obj, TMeshFormat::Stl,
                                                         TMeshFormat::Ply};
inline constexpr TMeshFormat kDefaultMeshFormat = kMeshFormats.front();

// The file suffix of a format, without the dot.
constexpr const char* MeshSuffix(TMeshFormat format) {
  switch (format) {
    case TMeshFormat::Stl:
      return "stl";
    case TMeshFormat::Ply:
      return "ply";
    case TMeshFormat::Obj:
      break;
  }
  return "obj";
}

// The format a file name's suffix names (the text after the last dot of its last component,
// case ignored); none for any other suffix and for a name without one.
constexpr std::optional<TMeshFormat> MeshFormatOf(std::string_view path) {
  const std::optional<std::string_view> suffix = picture_file::SuffixOf(path);
  for (const TMeshFormat format : kMeshFormats) {
    if (suffix && picture_file::SameIgnoringCase(*suffix, MeshSuffix(format))) return format;
  }
  return std::nullopt;
}

struct TMeshTriangle {
  std::array<int32_t, 3> Vertex{};     // into Positions and Normals
  std::array<int32_t, 3> Parameter{};  // into Parameters, when the mesh has them
};

// Triangles whose corners run counter-clockwise seen from the side the quads' normals point to,
// the side painted in the right colour unless the surface's sides are swapped, which changes only
// its colours.
struct TMesh {
  std::vector<TVector3> Positions;
  std::vector<TVector3> Normals;  // one per position, of unit length
  std::vector<TParameterPoint> Parameters;
  std::vector<TMeshTriangle> Triangles;
  // The surfaces of a mesh of several, each from its first triangle on (an OBJ object each);
  // none for a mesh of one surface.
  struct TObject {
    std::string Name;
    size_t FirstTriangle = 0;
  };
  std::vector<TObject> Objects;
};

// A surface of a store of several: its name and the end of its quads.
struct TMeshPart {
  std::string Name;
  int32_t EndQuad = 0;
};

// The mesh of quads[0 .. count - 1], a sampled grid: each quad gives the triangles (0, 1, 2) and
// (2, 3, 0) of its corners, in the store's order; the first is the one whose normal decides the
// quad's colour, the second follows the same way round, so that neighbours agree on every edge
// they share. A triangle with two corners the same or without area is left out. Corners that are
// the same bit for bit are one vertex, in the order the triangles first reach them; a vertex's
// normal is the mean of its triangles' unit normals, or where these cancel out the first one's.
// parameters, when given, are the records of the same grid sampled with x = r, y = s, so that
// each corner's x and y are the parameters it was sampled at; (r, s) pairs the same bit for bit
// are one entry of Parameters.
TMesh BuildMesh(const TSurfaceQuad* quads, int32_t count, const TSurfaceQuad* parameters,
                const std::vector<TMeshPart>& parts = {});

// OBJ: text with the shortest digits that read back to each double; v, vt (r, s, when the mesh
// has parameters), vn and f lines. STL: binary, every coordinate rounded to single precision,
// each facet with its unit normal. PLY: binary little-endian, x, y, z in double precision and
// the vertex normals in single.
std::vector<uint8_t> EncodeMesh(const TMesh& mesh, TMeshFormat format);

// Encodes the mesh and writes it safely to `path`; the message of a failure names the file:
// "cannot write 'PATH': No space left on device".
std::optional<std::string> WriteMesh(const std::string& path, TMeshFormat format,
                                     const TMesh& mesh);
