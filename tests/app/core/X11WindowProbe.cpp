#include "X11WindowProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

struct X11WindowProbe::Connection
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
};

X11WindowProbe::X11WindowProbe(const char* display) : x(std::make_unique<Connection>())
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    x->connection = connection;
    x->root = screens.data->root;
}

X11WindowProbe::~X11WindowProbe()
{
    if (x->connection)
        xcb_disconnect(x->connection);
}

bool X11WindowProbe::connected() const
{
    return x->connection != nullptr;
}

std::uint32_t X11WindowProbe::findWindow(std::int64_t pid) const
{
    if (!x->connection)
        return 0;
    xcb_connection_t* c = x->connection;
    const xcb_atom_t pidAtom = x->atom("_NET_WM_PID");
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x->root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t best = 0;
    std::uint32_t bestArea = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t window = children[i];
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = property && xcb_get_property_value_length(property) == 4
                          && *static_cast<const std::uint32_t*>(xcb_get_property_value(property)) == std::uint32_t(pid);
        std::free(property);
        if (!ours)
            continue;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        const std::uint32_t area = geometry ? std::uint32_t(geometry->width) * geometry->height : 0;
        std::free(geometry);
        if (shown && area > bestArea) {
            best = window;
            bestArea = area;
        }
    }
    std::free(tree);
    return best;
}

QImage X11WindowProbe::grab(std::uint32_t window) const
{
    if (!x->connection || !window)
        return QImage();
    xcb_connection_t* c = x->connection;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return QImage();
    const int width = geometry->width;
    const int height = geometry->height;
    const int depth = geometry->depth;
    std::free(geometry);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(width), std::uint16_t(height), ~0u),
        nullptr);
    if (!image)
        return QImage();
    QImage result;
    // A 24- or 32-bit visual sends four bytes a pixel, blue first, as QImage's RGB32 keeps them.
    const int bytes = xcb_get_image_data_length(image);
    if ((depth == 24 || depth == 32) && bytes >= width * height * 4)
        result = QImage(xcb_get_image_data(image), width, height, width * 4, QImage::Format_RGB32).copy();
    std::free(image);
    return result;
}

bool X11WindowProbe::requestClose(std::uint32_t window) const
{
    if (!x->connection || !window)
        return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = x->atom("WM_PROTOCOLS");
    event.data.data32[0] = x->atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x->connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    return xcb_flush(x->connection) > 0;
}
