local t = {}
for i = 1, 10 do t[i] = game.visible(i) end
game.set("n", #t)
return game.get("n") == 10
