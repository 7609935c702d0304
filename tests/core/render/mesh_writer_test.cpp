#include "render/mesh_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "case_name.h"
#include "render/vector.h"

namespace {

constexpr TRGB kRight{255, 0, 0};
constexpr TRGB kWrong{0, 0, 255};

using TGridPoint = std::function<TVector3(int row, int column)>;

// A grid as the sampling stores it, row after row: quad (row, column) has its corners at the
// grid points (row, column), (row, column + 1), (row + 1, column + 1), (row + 1, column), each
// corner a neighbour shares a copy of the same point.
std::vector<TSurfaceQuad> Grid(int rows, int columns, const TGridPoint& point) {
  std::vector<TSurfaceQuad> quads;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      TSurfaceQuad& quad = quads.emplace_back();
      quad.V[0] = point(row, column);
      quad.V[1] = point(row, column + 1);
      quad.V[2] = point(row + 1, column + 1);
      quad.V[3] = point(row + 1, column);
    }
  }
  return quads;
}

TVector3 Flat(int row, int column) {
  return {static_cast<double>(row), static_cast<double>(column), 0.0};
}

// The parameters of a grid point as the parameter sampling leaves them: (r, s, 0).
TVector3 Parameters(int row, int column) {
  return {0.5 * row, 0.25 * column, 0.0};
}

bool Same(const TVector3& a, const TVector3& b) {
  return SameCorner(a, b);
}

TVector3 Corner(const TMesh& mesh, size_t triangle, int k) {
  return mesh.Positions[mesh.Triangles[triangle].Vertex[k]];
}

TVector3 TriangleDirection(const TMesh& mesh, size_t triangle) {
  return VecCross(VecSub(Corner(mesh, triangle, 0), Corner(mesh, triangle, 1)),
                  VecSub(Corner(mesh, triangle, 0), Corner(mesh, triangle, 2)));
}

TVector3 Along(const TVector3& from, const TVector3& direction, double distance) {
  const double length = VecLength(direction);
  return {from.x + distance * direction.x / length, from.y + distance * direction.y / length,
          from.z + distance * direction.z / length};
}

// Whether the painting shows the side a triangle's counter-clockwise normal points to in the
// right colour: an eye (and the light) placed on that side sees the quad's right side.
bool FacesRightSide(const TMesh& mesh, size_t triangle, const TSurfaceQuad& quad) {
  const TVector3 eye = Along(Corner(mesh, triangle, 0), TriangleDirection(mesh, triangle), 10.0);
  const TVector3 light = Along({}, TriangleDirection(mesh, triangle), 1.0);
  const TRGB colour = QuadColour(quad, eye, light, kRight, kWrong);
  return colour.R > 0 && colour.B == 0;
}

TEST(BuildMeshTest, TwoByTwoGridSharesCornersAndKeepsTheGridOrder) {
  const std::vector<TSurfaceQuad> quads = Grid(2, 2, Flat);
  const std::vector<TSurfaceQuad> parameters = Grid(2, 2, Parameters);
  const TMesh mesh = BuildMesh(quads.data(), 4, parameters.data());
  EXPECT_EQ(mesh.Positions.size(), 9u);
  EXPECT_EQ(mesh.Normals.size(), 9u);
  EXPECT_EQ(mesh.Parameters.size(), 9u);
  ASSERT_EQ(mesh.Triangles.size(), 8u);
  constexpr int kCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};
  for (size_t t = 0; t < 8; ++t) {
    const size_t q = t / 2;
    for (int k = 0; k < 3; ++k) {
      const int corner = kCorners[t % 2][k];
      EXPECT_TRUE(Same(Corner(mesh, t, k), quads[q].V[corner])) << t << " " << k;
      const TParameterPoint& at = mesh.Parameters[mesh.Triangles[t].Parameter[k]];
      EXPECT_EQ(at.r, parameters[q].V[corner].x);
      EXPECT_EQ(at.s, parameters[q].V[corner].y);
    }
  }
  // The grid lies in the plane z = 0 and turns from r to s counter-clockwise seen from below.
  for (const TVector3& normal : mesh.Normals) {
    EXPECT_TRUE(Same(normal, TVector3{0.0, 0.0, -1.0}));
  }
}

TEST(BuildMeshTest, TrianglesFaceTheSidePaintedInTheRightColour) {
  // A bent grid whose quads face every way, and the same grid mirrored.
  const TGridPoint bent = [](int row, int column) {
    return TVector3{std::cos(row * 1.1) * (2.0 + column), std::sin(row * 1.1) * (2.0 + column),
                    0.3 * row * column - column * column};
  };
  const TGridPoint mirrored = [&](int row, int column) {
    const TVector3 p = bent(row, column);
    return TVector3{-p.x, p.y, p.z};
  };
  for (const TGridPoint& point : {bent, mirrored}) {
    const std::vector<TSurfaceQuad> quads = Grid(4, 3, point);
    const TMesh mesh = BuildMesh(quads.data(), 12, nullptr);
    ASSERT_EQ(mesh.Triangles.size(), 24u);
    // The first triangle of a quad is the one whose normal decides its colour.
    for (size_t t = 0; t < 24; t += 2) EXPECT_TRUE(FacesRightSide(mesh, t, quads[t / 2])) << t;
  }
}

TEST(BuildMeshTest, CornersAreOneVertexOnlyWhenTheirBitsAreTheSame) {
  std::vector<TSurfaceQuad> quads = Grid(1, 2, Flat);
  quads[1].V[0].z = -0.0;                                // the same place, another sign
  quads[1].V[3].y = std::nextafter(quads[1].V[3].y, 3);  // one unit in the last place away
  const TMesh mesh = BuildMesh(quads.data(), 2, nullptr);
  EXPECT_EQ(mesh.Positions.size(), 8u);
  EXPECT_EQ(mesh.Triangles.size(), 4u);
}

struct DegenerateCase {
  std::string name;
  std::vector<TSurfaceQuad> quads;
  std::vector<int> kept;  // the kept triangles, 2 q + 0 or 1 for quad q's first or second
  size_t vertices;
};

std::ostream& operator<<(std::ostream& out, const DegenerateCase& c) {
  return out << c.name;
}

TSurfaceQuad Quad(TVector3 v0, TVector3 v1, TVector3 v2, TVector3 v3) {
  TSurfaceQuad quad;
  quad.V[0] = v0;
  quad.V[1] = v1;
  quad.V[2] = v2;
  quad.V[3] = v3;
  return quad;
}

class DegenerateTest : public testing::TestWithParam<DegenerateCase> {};

TEST_P(DegenerateTest, TrianglesWithoutAreaAndTheirLoneCornersAreLeftOut) {
  const DegenerateCase& c = GetParam();
  const TMesh mesh = BuildMesh(c.quads.data(), static_cast<int32_t>(c.quads.size()), nullptr);
  ASSERT_EQ(mesh.Triangles.size(), c.kept.size());
  constexpr int kCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};
  for (size_t t = 0; t < c.kept.size(); ++t) {
    const TSurfaceQuad& quad = c.quads[c.kept[t] / 2];
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(Same(Corner(mesh, t, k), quad.V[kCorners[c.kept[t] % 2][k]])) << t;
    }
  }
  EXPECT_EQ(mesh.Positions.size(), c.vertices);
  for (const TVector3& normal : mesh.Normals) EXPECT_NEAR(VecLength(normal), 1.0, 1e-15);
}

const TVector3 kOrigin{0.0, 0.0, 0.0};

INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateTest,
    testing::Values(
        // Row 0 meets in one point, as at the pole of a sphere: its quads keep their second
        // triangles, and the pole is one vertex.
        DegenerateCase{
            "Pole",
            Grid(2, 2, [](int row, int column) { return row == 0 ? kOrigin : Flat(row, column); }),
            {1, 3, 4, 5, 6, 7},
            7},
        DegenerateCase{
            "ThreeCornersOnALine", {Quad(kOrigin, {1, 0, 0}, {2, 0, 0}, {1, 1, 0})}, {1}, 3},
        DegenerateCase{"SameCornerWithAnotherSign",
                       {Quad(kOrigin, {-0.0, 0, 0}, {1, 1, 0}, {1, 0, 0})},
                       {1},
                       3},
        DegenerateCase{"QuadInOnePoint", {Quad(kOrigin, kOrigin, kOrigin, kOrigin)}, {}, 0}),
    CaseName<DegenerateCase>);

// Folded onto itself, corner 3 at corner 1: both triangles are kept, facing opposite ways, and
// every vertex's mean normal cancels out.
TEST(BuildMeshTest, FoldedQuadTakesTheFirstTrianglesNormal) {
  const TSurfaceQuad quad = Quad(kOrigin, {0.5, 1, 0}, {1, 0, 0}, {0.5, 1, 0});
  const TMesh mesh = BuildMesh(&quad, 1, nullptr);
  EXPECT_EQ(mesh.Triangles.size(), 2u);
  ASSERT_EQ(mesh.Normals.size(), 3u);
  for (const TVector3& normal : mesh.Normals) {
    EXPECT_TRUE(Same(normal, TVector3{0.0, 0.0, -1.0}));
  }
}

TEST(BuildMeshTest, VertexNormalIsTheMeanOfItsTrianglesNormals) {
  // A floor facing down and a wall facing out, meeting at a right angle along x = 1. The point
  // (1, 1, 0) has both of the floor's triangles and one of the wall's.
  const std::vector<TSurfaceQuad> quads = Grid(2, 1, [](int row, int column) {
    return row < 2 ? Flat(row, column) : TVector3{1.0, static_cast<double>(column), 1.0};
  });
  const TMesh mesh = BuildMesh(quads.data(), 2, nullptr);
  const TVector3& ridge = mesh.Normals[mesh.Triangles[0].Vertex[2]];
  ASSERT_TRUE(Same(mesh.Positions[mesh.Triangles[0].Vertex[2]], TVector3{1.0, 1.0, 0.0}));
  EXPECT_NEAR(ridge.x, 1.0 / std::sqrt(5.0), 1e-15);
  EXPECT_EQ(ridge.y, 0.0);
  EXPECT_NEAR(ridge.z, -2.0 / std::sqrt(5.0), 1e-15);
}

// --- The files. ---

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

template <typename T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// One quad whose coordinates need every digit, a subnormal and a negative zero.
TSurfaceQuad AwkwardQuad() {
  return Quad({0.1 + 0.2, -0.0, 1e300}, {4.9e-324, 1.0 / 3.0, 1e300}, {1.0, 1.0, -2.5e-310},
              {1.0, 0.0, 1e-300});
}

TEST(EncodeMeshTest, ObjReadsBackToTheSameDoubles) {
  const TSurfaceQuad quad = AwkwardQuad();
  const TSurfaceQuad parameters = Quad({0.1, 0.7, 0}, {0.1, 0.8, 0}, {0.2, 0.8, 0}, {0.2, 0.7, 0});
  const TMesh mesh = BuildMesh(&quad, 1, &parameters);
  ASSERT_EQ(mesh.Triangles.size(), 2u);
  const std::string obj = Text(EncodeMesh(mesh, TMeshFormat::Obj));
  std::vector<TVector3> positions;
  size_t at = 0;
  while ((at = obj.find("\nv ", at)) != obj.npos) {
    TVector3& p = positions.emplace_back();
    const char* cursor = obj.data() + at + 3;
    for (double* coordinate : {&p.x, &p.y, &p.z}) {
      cursor = std::from_chars(cursor, obj.data() + obj.size(), *coordinate).ptr + 1;
    }
    ++at;
  }
  ASSERT_EQ(positions.size(), mesh.Positions.size());
  for (size_t i = 0; i < positions.size(); ++i) EXPECT_TRUE(Same(positions[i], mesh.Positions[i]));
  // Counted from 1, each corner its vertex, its parameters and its vertex's normal.
  EXPECT_NE(obj.find("\nvt 0.1 0.7\n"), obj.npos);
  EXPECT_NE(obj.find("\nf 1/1/1 2/2/2 3/3/3\nf 3/3/3 4/4/4 1/1/1\n"), obj.npos);
}

TEST(EncodeMeshTest, ObjWithoutParametersLeavesTheTextureSlotEmpty) {
  const TSurfaceQuad quad = AwkwardQuad();
  const std::string obj = Text(EncodeMesh(BuildMesh(&quad, 1, nullptr), TMeshFormat::Obj));
  EXPECT_EQ(obj.find("\nvt "), obj.npos);
  EXPECT_NE(obj.find("\nf 1//1 2//2 3//3\n"), obj.npos);
}

TEST(EncodeMeshTest, StlHasAHeaderThatIsNotTextAndOneFacetPerTriangle) {
  const std::vector<TSurfaceQuad> quads = Grid(2, 2, Flat);
  const TMesh mesh = BuildMesh(quads.data(), 4, nullptr);
  const std::vector<uint8_t> stl = EncodeMesh(mesh, TMeshFormat::Stl);
  ASSERT_EQ(stl.size(), 84u + 50u * 8u);
  EXPECT_NE(Text(stl).substr(0, 5), "solid");
  EXPECT_EQ(ReadAt<uint32_t>(stl, 80), 8u);
  // Facet 1: its normal, then quad 0's corners 2, 3 and 0.
  const size_t facet = 84 + 50;
  EXPECT_EQ(ReadAt<float>(stl, facet + 8), -1.0f);
  EXPECT_EQ(ReadAt<float>(stl, facet + 12), 1.0f);  // corner 2 at (1, 1, 0)
  EXPECT_EQ(ReadAt<float>(stl, facet + 16), 1.0f);
  EXPECT_EQ(ReadAt<float>(stl, facet + 24), 1.0f);  // corner 3 at (1, 0, 0)
  EXPECT_EQ(ReadAt<float>(stl, facet + 28), 0.0f);
}

TEST(EncodeMeshTest, PlyKeepsTheDoublesAndTheVertexOrder) {
  const TSurfaceQuad quad = AwkwardQuad();
  const TMesh mesh = BuildMesh(&quad, 1, nullptr);
  const std::vector<uint8_t> ply = EncodeMesh(mesh, TMeshFormat::Ply);
  const std::string text = Text(ply);
  const size_t body = text.find("end_header\n") + 11;
  ASSERT_EQ(text.substr(0, 36), "ply\nformat binary_little_endian 1.0\n");
  EXPECT_NE(text.find("\nelement vertex 4\n"), text.npos);
  EXPECT_NE(text.find("\nelement face 2\n"), text.npos);
  ASSERT_EQ(ply.size(), body + 4 * 36 + 2 * 13);
  for (size_t v = 0; v < 4; ++v) {
    const TVector3 p{ReadAt<double>(ply, body + 36 * v), ReadAt<double>(ply, body + 36 * v + 8),
                     ReadAt<double>(ply, body + 36 * v + 16)};
    EXPECT_TRUE(Same(p, mesh.Positions[v]));
  }
  const size_t secondFace = body + 4 * 36 + 13;
  EXPECT_EQ(ply[secondFace], 3);
  EXPECT_EQ(ReadAt<int32_t>(ply, secondFace + 1), 2);
  EXPECT_EQ(ReadAt<int32_t>(ply, secondFace + 5), 3);
  EXPECT_EQ(ReadAt<int32_t>(ply, secondFace + 9), 0);
}

TEST(MeshFormatTest, SuffixNamesTheFormatWithCaseIgnored) {
  EXPECT_EQ(MeshFormatOf("a.obj"), TMeshFormat::Obj);
  EXPECT_EQ(MeshFormatOf("dir.x/A.STL"), TMeshFormat::Stl);
  EXPECT_EQ(MeshFormatOf("b.Ply"), TMeshFormat::Ply);
  for (const std::string_view path : {"a.png", "obj", "dir.obj/file", "a.obj.txt", "a."}) {
    EXPECT_EQ(MeshFormatOf(path), std::nullopt) << path;
  }
}

}  // namespace
