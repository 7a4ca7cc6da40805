"""What the Python test scripts share: checks and the group runner (checks), a program run on a
terminal (terminal), a private X server and the window on it (x11), and pictures read back and
compared (pictures)."""
