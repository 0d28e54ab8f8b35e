import QtQuick
import Fotarium
import QtQuick.Controls

// Base of every screen reached by a route: it receives the route's name and arguments.
Page {
    property string routeName
    property var arguments: ({})
}
