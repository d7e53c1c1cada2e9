// The picture of the room, as the main window shows it without its read-out and panels: the
// OpenGL state it needs, the start camera and the drawing of one frame. The window and the
// offline recorder both draw through here, so a recording shows exactly what the window does.
#pragma once

struct TLandView;
class cCamera;
class cLand;
class cWork;

// The fixed OpenGL state (clear colour, shading, culling, blending function, depth test) and
// the two lights: the room light and the spot that follows the camera (off). Needs the
// current context.
void SetUpRoomGlState();
// The viewport and the perspective of a Width x Height picture.
void SetRoomProjection(int Width, int Height);
// The user camera and the fixed observer at their start placements, with the floor and the
// ceiling the user camera keeps within.
void PlaceStartCamera(cCamera& Camera);
TLandView ViewOf(const cCamera& Camera);
// Clears the picture and draws the room, the camera's marks and the scene (cube, panel,
// particles) seen from Camera's current placement. Scene may be null (room only).
void DrawRoom(const cCamera& Camera, const cLand& Land, cWork* Scene);
