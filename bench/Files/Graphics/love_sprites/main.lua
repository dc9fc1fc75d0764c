-- The same quads as bench_room_gl's room, drawn by LÖVE one love.graphics.draw
-- call each: the room's instances at its places, then its 1,000 tiles, all
-- 32 x 32 from an image of the room page's top-left corner.
-- Arguments: quads (instances + 1,000), seconds to count frames for, and
-- "sleep" for LÖVE's own loop (a 1 ms sleep a frame) or "nosleep" without it.
-- Prints "fps <frames per second>" and "cpu_ms <processor milliseconds a
-- frame>" (os.clock: the whole process, every thread) and quits.

local image
local places = {}
local quads, seconds, sleep = 2000, 3, true
local warmUp = 0.5
local started, frames, cpuStarted

function love.load(args)
    quads = tonumber(args[1]) or quads
    seconds = tonumber(args[2]) or seconds
    sleep = args[3] ~= "nosleep"
    local data = love.image.newImageData(32, 32)
    for y = 0, 31 do
        for x = 0, 31 do
            local i = y * 64 + x
            data:setPixel(x, y, ((i * 7) % 256) / 255, (math.floor(i / 16) % 256) / 255, 200 / 255, 1)
        end
    end
    image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    local tiles = 1000
    local seed = 12345
    for _ = 1, quads - tiles do
        seed = (seed * 1103515245 + 12345) % 4294967296
        places[#places + 1] = {math.floor(seed / 256) % (640 - 32), math.floor(seed / 1048576) % (480 - 32)}
    end
    for t = 0, tiles - 1 do
        places[#places + 1] = {(t * 37) % (640 - 32), (t * 53) % (480 - 32)}
    end
end

function love.update()
    local now = love.timer.getTime()
    if not started then
        started, frames = now + warmUp, 0
    elseif now >= started then
        if frames == 0 then cpuStarted = os.clock() end
        frames = frames + 1
        if now - started >= seconds then
            print(string.format("fps %.2f", frames / (now - started)))
            print(string.format("cpu_ms %.3f", (os.clock() - cpuStarted) * 1000 / (frames - 1)))
            love.event.quit()
        end
    end
end

function love.draw()
    for i = 1, #places do
        local p = places[i]
        love.graphics.draw(image, p[1], p[2])
    end
end

-- LÖVE's default loop, with its 1 ms sleep a frame only when asked for.
function love.run()
    if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
    if love.timer then love.timer.step() end
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then return a or 0 end
            love.handlers[name](a, b, c, d, e, f)
        end
        local dt = love.timer.step()
        love.update(dt)
        if love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(love.graphics.getBackgroundColor())
            love.draw()
            love.graphics.present()
        end
        if sleep then love.timer.sleep(0.001) end
    end
end
