// tests of the history simulation follow
